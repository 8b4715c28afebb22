# The cover shelf and the book list over a library of 100,000 generated books
# with their own covers: fill, scrolling frames, covers after a scroll,
# memory, sorting, and the longest wait of the interface thread.
fv_benchmark(browse_bench browse_bench.cpp)
target_link_libraries(browse_bench PRIVATE fv_ui_library Qt6::Widgets)
target_compile_definitions(browse_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
add_dependencies(browse_bench bare_timer)
