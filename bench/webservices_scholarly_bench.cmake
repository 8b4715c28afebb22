# The scholarly services' answers (IEEE Xplore JSON and XML, Springer,
# CSL-JSON) into records against Python's json and xml.etree, and a DOI
# look-up through the session against a stand-in on 127.0.0.1.
fv_benchmark(webservices_scholarly_bench webservices_scholarly_bench.cpp)
target_link_libraries(webservices_scholarly_bench PRIVATE fv_webservices fv_test_support)
