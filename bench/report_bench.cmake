# The book report of the report view over 100,000 generated books with
# covers, series and reviews: 1,000 successive displays as a list selection
# makes them (time until each report is on show, the interface thread's
# longest wait, resident memory), and a selection held down.
fv_benchmark(report_bench report_bench.cpp)
target_link_libraries(report_bench PRIVATE fv_ui_shared Qt6::Widgets)
target_compile_definitions(report_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
