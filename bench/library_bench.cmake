# Stores 100,000 generated books in a new library through AppDatabase::updateBooks.
fv_benchmark(library_bench library_bench.cpp)
target_link_libraries(library_bench PRIVATE fv_library)
target_compile_definitions(library_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
