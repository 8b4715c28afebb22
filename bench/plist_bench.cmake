fv_benchmark(plist_bench plist_bench.cpp)
target_link_libraries(plist_bench PRIVATE fv_core)
