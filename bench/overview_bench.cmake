# The library overview over 100,000 generated books (the interface thread's
# longest wait while it opens, and the time until its report is on show), and
# the duplicates manager with 1,000 pairs with covers scrolled through.
fv_benchmark(overview_bench overview_bench.cpp)
target_link_libraries(overview_bench PRIVATE fv_ui_library Qt6::Widgets)
target_compile_definitions(overview_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
