# One long session: cycles of importing generated EPUBs into one library and
# removing them all, with the resident memory after each cycle.
fv_benchmark(session_memory_bench session_memory_bench.cpp)
target_link_libraries(session_memory_bench PRIVATE fv_services Qt6::Gui)
target_compile_definitions(session_memory_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                        FV_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
