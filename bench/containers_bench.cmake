# A list of 1,000 row views paged through, and a drawn popover shown and closed 1,000 times.
fv_benchmark(containers_bench containers_bench.cpp)
target_link_libraries(containers_bench PRIVATE fv_ui_controls Qt6::Widgets)
