fv_benchmark(http_bench http_bench.cpp)
target_link_libraries(http_bench PRIVATE fv_http)
