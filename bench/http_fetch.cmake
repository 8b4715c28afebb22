# The program's HTTP client driven from the command line, for
# bench/http_fetch_bench.sh (not a Google Benchmark).
add_executable(http_fetch http_fetch.cpp)
target_link_libraries(http_fetch PRIVATE fv_http)
fv_use_pch(http_fetch)
