# The record forms (contributor, collection) over a generated library of
# 100,000 books: the first frame of a form, its commit, its web-page editor
# over many locations, its form files, and the event loop's longest wait.
fv_benchmark(record_forms_bench record_forms_bench.cpp)
target_link_libraries(record_forms_bench PRIVATE fv_ui_forms Qt6::Widgets)
target_compile_definitions(record_forms_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
target_include_directories(record_forms_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/QuietShell.h
