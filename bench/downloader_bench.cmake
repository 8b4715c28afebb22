# The one-file downloader driven for bench/downloader_bench.sh (not a Google
# Benchmark), beside curl, against nginx; "downloader_bench" builds it.
add_executable(downloader_run downloader_run.cpp)
target_link_libraries(downloader_run PRIVATE fv_webservices fv_test_support)
fv_use_pch(downloader_run)
add_custom_target(downloader_bench DEPENDS downloader_run)
