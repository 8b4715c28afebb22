# The first Read of a process to its first page painted, the engine not
# started ahead (run by reader_first_read_bench.sh, one Read a process). It
# links no more than the program does: the engine comes as the program's does.
fv_benchmark(reader_first_read reader_first_read.cpp)
target_link_libraries(reader_first_read PRIVATE fv_ui_reader Qt6::Widgets)
target_compile_definitions(reader_first_read PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
add_dependencies(reader_first_read ${FV_LOADED_MODULES})
