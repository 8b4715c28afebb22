# The web browser window on a 200 KB page served from 127.0.0.1: the
# address handed over to the page's title, the first time (the engine's
# start included) and then twenty more.
fv_benchmark(browser_bench browser_bench.cpp)
target_link_libraries(browser_bench PRIVATE fv_ui_web Qt6::Widgets Qt6::WebEngineWidgets)
target_compile_definitions(browser_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
# The engine's module, which the pane loads from beside the benchmark.
add_dependencies(browser_bench ${FV_LOADED_MODULES})
