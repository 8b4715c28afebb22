# The web metadata results panel listing 500 found books: its first frame
# and its scrolling frames, offscreen.
fv_benchmark(results_view_bench results_view_bench.cpp)
target_link_libraries(results_view_bench PRIVATE fv_ui_web Qt6::Widgets)
target_include_directories(results_view_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/QuietShell.h
target_compile_definitions(results_view_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
