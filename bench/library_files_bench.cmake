# Copies 1,000 generated books into a new library with AppBookFiles::bookCopyToLibrary
# from 8 threads, then removes them.
fv_benchmark(library_files_bench library_files_bench.cpp)
target_link_libraries(library_files_bench PRIVATE fv_services Qt6::Gui)
target_compile_definitions(library_files_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
