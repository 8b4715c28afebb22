# The import pane's short form over 1,000 staged books with large covers:
# each change of the shown book and the showing of all of them at once, and
# the event loop's longest wait while the covers decode on the worker.
fv_benchmark(short_form_bench short_form_bench.cpp)
target_link_libraries(short_form_bench PRIVATE fv_ui_import Qt6::Widgets)
target_compile_definitions(short_form_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
