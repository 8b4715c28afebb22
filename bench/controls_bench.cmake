# Each drawn control painted 1,000 times at device pixel ratio 2.
fv_benchmark(controls_bench controls_bench.cpp)
target_link_libraries(controls_bench PRIVATE fv_ui_controls Qt6::Widgets)
target_compile_definitions(controls_bench PRIVATE FV_BENCH_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
