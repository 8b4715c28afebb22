# The styled-text editor over a 1 MB synopsis (shown, written back, keys
# painted, the longest wait while its spelling is checked) and the saves of
# the reviews panel and the membership editor on a library of 100,000 books.
fv_benchmark(text_editor_bench text_editor_bench.cpp)
target_link_libraries(text_editor_bench PRIVATE fv_ui_forms Qt6::Widgets)
target_compile_definitions(text_editor_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
