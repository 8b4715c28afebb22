# The memory a server holds for slow clients of a large file (a program
# that prints its figures, not a Google Benchmark).
add_executable(http_slow_clients_bench http_slow_clients_bench.cpp)
target_link_libraries(http_slow_clients_bench PRIVATE fv_http)
fv_use_pch(http_slow_clients_bench)
