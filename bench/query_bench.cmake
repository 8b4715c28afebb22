# Lists and quick searches on a library of generated books (100,000 unless --books says).
fv_benchmark(query_bench query_bench.cpp)
target_link_libraries(query_bench PRIVATE fv_library fv_core_gui SQLite::SQLite3)
target_compile_definitions(query_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
