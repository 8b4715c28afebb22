# A 100-volume comic database answer into records against Python's
# xml.etree, and a look-up through the session against a TLS stand-in on
# 127.0.0.1.
fv_benchmark(webservices_comicvine_bench webservices_comicvine_bench.cpp)
target_link_libraries(webservices_comicvine_bench PRIVATE fv_webservices fv_test_support)
target_compile_definitions(webservices_comicvine_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
