# Drive and Dropbox listing pages into records against Python's json.loads,
# and the merge of a whole-drive listing into its folders.
fv_benchmark(cloud_listing_bench cloud_listing_bench.cpp)
target_link_libraries(cloud_listing_bench PRIVATE fv_webservices)
