# Reading and writing a book-sized RTF document.
fv_benchmark(rtf_bench rtf_bench.cpp)
target_link_libraries(rtf_bench PRIVATE fv_core)
