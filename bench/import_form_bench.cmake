# The import pane's short form following the selection over 1,000 staged
# generated EPUBs: how soon the form shows a newly selected book, and the
# event loop's longest wait meanwhile. Then the pane's look-ups: an
# article's metadata from a 40-page PDF (against pdftotext), the look-up
# waiting on stand-ins and its Stop, and 200 found books embedded.
fv_benchmark(import_form_bench import_form_bench.cpp)
target_link_libraries(import_form_bench PRIVATE fv_ui_import fv_ui_web fv_test_support Qt6::Widgets)
target_compile_definitions(import_form_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                     FV_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_include_directories(import_form_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # stand-ins
