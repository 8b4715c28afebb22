# Edit Metadata for Selection in a library window over a copy of the
# standard library of 100,000 plain books: the command to the form shown,
# the event loop's longest wait and the processor time; the gathering
# stopped; a keyword saved for the whole selection.
fv_benchmark(selection_form_bench selection_form_bench.cpp)
target_link_libraries(selection_form_bench PRIVATE fv_ui_library fv_ui_forms Qt6::Widgets)
target_compile_definitions(selection_form_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
target_include_directories(selection_form_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/QuietShell.h
