# The Dropbox session's transfers driven for bench/cloud_transfer_bench.sh
# (not a Google Benchmark), beside curl, against nginx and our stand-in.
add_executable(cloud_transfer cloud_transfer.cpp)
target_link_libraries(cloud_transfer PRIVATE fv_webservices fv_test_support)
target_compile_definitions(cloud_transfer PRIVATE FV_CLOUD_STAND_IN="$<TARGET_FILE:fv_cloud_stand_in>")
add_dependencies(cloud_transfer fv_cloud_stand_in)
fv_use_pch(cloud_transfer)
