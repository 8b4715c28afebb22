# Opening and drawing a long PDF, against poppler's own pdftoppm in the same run.
fv_benchmark(pdf_bench pdf_bench.cpp)
target_link_libraries(pdf_bench PRIVATE fv_ebook Qt6::Gui)
