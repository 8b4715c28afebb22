# GoodReads answers into records against Python's xml.etree, and a look-up
# through the session against a stand-in on 127.0.0.1.
fv_benchmark(webservices_goodreads_bench webservices_goodreads_bench.cpp)
target_link_libraries(webservices_goodreads_bench PRIVATE fv_webservices fv_test_support)
target_compile_definitions(webservices_goodreads_bench PRIVATE
    FV_GOODREADS_DATA="${CMAKE_SOURCE_DIR}/tests/webservices/goodreads/data")
