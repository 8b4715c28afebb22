# The reader's HTML pane on a generated EPUB of 300 chapters (one of 1 MB)
# and an NCX of 300 points: Read cold and warm, the 1 MB chapter against
# the engine alone, page turns, 5,000 contents rows, memory, the folder's
# removal and the event loop.
fv_benchmark(reader_html_bench reader_html_bench.cpp)
target_link_libraries(reader_html_bench PRIVATE fv_ui_reader Qt6::Widgets Qt6::WebEngineWidgets)
target_compile_definitions(reader_html_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
# The engine's module, which the pane loads from beside the benchmark.
add_dependencies(reader_html_bench ${FV_LOADED_MODULES})
