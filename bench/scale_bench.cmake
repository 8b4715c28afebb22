# The library's figures at 10,000, 100,000 and 1,000,000 books, with their
# growth: runs query_bench, browse_bench and window_bench at each size.
fv_benchmark(scale_bench scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE fv_core)
add_dependencies(scale_bench query_bench browse_bench window_bench)
