# The note editor's spell checking over a megabyte of pasted prose: how long
# until every word is checked and drawn, the event loop's longest wait
# meanwhile, and how soon each key typed into the checked text is painted.
fv_benchmark(field_editors_bench field_editors_bench.cpp)
target_link_libraries(field_editors_bench PRIVATE fv_ui_forms Qt6::Widgets)
target_compile_definitions(field_editors_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
