# Stages a hundred found EPUBs (items made as the finders make them) into an
# import session on the event-loop thread, the best of a few rounds.
fv_benchmark(staging_bench staging_bench.cpp)
target_link_libraries(staging_bench PRIVATE fv_services Qt6::Gui)
target_compile_definitions(staging_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                 FV_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
