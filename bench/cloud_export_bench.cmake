# Copying books to Dropbox with the export thread, against curl uploading
# the same files, to our stand-in in a process of its own (not a Google
# Benchmark): the rate and the event loop's longest gap during the run.
add_executable(cloud_export_bench cloud_export_bench.cpp)
target_link_libraries(cloud_export_bench PRIVATE fv_services fv_test_support Qt6::Gui)
target_compile_definitions(cloud_export_bench PRIVATE FV_CLOUD_STAND_IN="$<TARGET_FILE:fv_cloud_stand_in>")
add_dependencies(cloud_export_bench fv_cloud_stand_in)
fv_use_pch(cloud_export_bench)
