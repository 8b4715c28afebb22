# The library's figures at 10,000, 100,000 and 1,000,000 books, with their
# growth: runs query_bench, browse_bench and window_bench at each size
# (window_bench on a copy of its library: it writes).
fv_benchmark(scale_bench scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE fv_library fv_core_gui)
add_dependencies(scale_bench query_bench browse_bench window_bench)
