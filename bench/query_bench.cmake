# Lists and quick searches on a library of 100,000 generated books.
fv_benchmark(query_bench query_bench.cpp)
target_link_libraries(query_bench PRIVATE fv_library SQLite::SQLite3)
target_compile_definitions(query_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
