# The iTunes store's and MediaWiki's answers into records against Python's
# json, and a look-up through each session against a stand-in on 127.0.0.1.
fv_benchmark(webservices_itunes_mediawiki_bench webservices_itunes_mediawiki_bench.cpp)
target_link_libraries(webservices_itunes_mediawiki_bench PRIVATE fv_webservices fv_test_support)
