# The import pane's list: scattered rows taken out at once (the rows an
# import stored), beside Qt's own list model.
fv_benchmark(import_rows_bench import_rows_bench.cpp)
target_link_libraries(import_rows_bench PRIVATE fv_ui_import Qt6::Widgets)
target_include_directories(import_rows_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # ui/import/QuietScanHost.h
