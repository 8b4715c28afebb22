# The metadata export over a library of 100,000 generated books (a third in
# series, generated covers): the tables rendered in memory against Python's
# csv.writer, and the export command from ids to the committed file.
fv_benchmark(export_bench export_bench.cpp)
target_link_libraries(export_bench PRIVATE fv_ui_shared Qt6::Widgets)
target_compile_definitions(export_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
