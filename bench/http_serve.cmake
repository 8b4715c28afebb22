# The HTTP server serving a folder, for bench/http_server_bench.sh (a
# program that runs until stopped, not a Google Benchmark).
add_executable(http_serve http_serve.cpp)
target_link_libraries(http_serve PRIVATE fv_http)
fv_use_pch(http_serve)
