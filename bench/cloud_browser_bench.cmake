# The cloud import browser against a Dropbox stand-in (not a Google
# Benchmark): a 10,000-file listing in pages (first screen, total, the
# event loop's longest gap, closing mid-listing) and an import of 50 files
# of 1 MB beside curl fetching them one after another, then their sync.
add_executable(cloud_browser_bench cloud_browser_bench.cpp)
target_link_libraries(cloud_browser_bench PRIVATE fv_ui_import fv_test_support Qt6::Widgets)
target_compile_definitions(cloud_browser_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
fv_use_pch(cloud_browser_bench)
