# A book metadata search through the search timer, the eleven services on
# stand-ins answering after 300 ms: the whole search, the event loop's
# longest gap meanwhile, and abort to Completed; then the results of 200
# found books in the modal window (its first frame) and embedded (the event
# loop's longest gap) (not a Google Benchmark).
add_executable(remote_search_bench remote_search_bench.cpp)
target_link_libraries(remote_search_bench PRIVATE fv_ui_shared fv_ui_web fv_test_support Qt6::Widgets)
fv_use_pch(remote_search_bench)
