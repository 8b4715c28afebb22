# Reading and writing a large NCX table of contents through the metadata model.
fv_benchmark(metadata_bench metadata_bench.cpp)
target_link_libraries(metadata_bench PRIVATE fv_ebook_metadata)
