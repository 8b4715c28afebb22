# A web-search plugin run (load, compile, run, post) 1,000 times a round,
# and the encyclopedia look-up's hold on the event loop and its cancel (a
# program that prints its figures and goals, not a Google Benchmark).
add_executable(ws_plugin_bench ws_plugin_bench.cpp)
target_link_libraries(ws_plugin_bench PRIVATE fv_services fv_test_support)
fv_use_pch(ws_plugin_bench)
target_compile_definitions(ws_plugin_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
add_dependencies(ws_plugin_bench FolvanePluginRunner)
