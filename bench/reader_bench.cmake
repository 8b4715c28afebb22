# The reader on a 10 MB RTF book of our writer and a 20 MB plain-text book:
# Read to the first screen, the RTF read into its document against pandoc,
# page turns, the recount on a resize and the event loop while loading.
fv_benchmark(reader_bench reader_bench.cpp)
target_link_libraries(reader_bench PRIVATE fv_ui_reader Qt6::Widgets)
target_compile_definitions(reader_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
