# What a metadata session costs while it waits: CPU, wake-up, the event
# loop under 200 requests, cancel latency (a program that prints its
# figures and goals, not a Google Benchmark).
add_executable(webservices_session_bench webservices_session_bench.cpp)
target_link_libraries(webservices_session_bench PRIVATE fv_webservices)
fv_use_pch(webservices_session_bench)
