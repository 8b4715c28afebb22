# The reader on generated books of page pictures and a long PDF: Read to the
# first page, page turns, strip jumps and scrolling, a 2 GB comic's peak
# memory, DjVu pages against ddjvu, the PDF's first page against pdftoppm and
# its wheel-scrolling.
fv_benchmark(reader_pages_bench reader_pages_bench.cpp)
target_link_libraries(reader_pages_bench PRIVATE fv_ui_reader Qt6::Widgets)
target_include_directories(reader_pages_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(reader_pages_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
