# Product-advertising requests signed against a python3 signer, and the
# recorded ten-item search page into records against Python's xml.etree.
fv_benchmark(webservices_amazon_bench webservices_amazon_bench.cpp)
target_link_libraries(webservices_amazon_bench PRIVATE fv_webservices)
target_compile_definitions(webservices_amazon_bench PRIVATE
    FV_AMAZON_DATA="${CMAKE_SOURCE_DIR}/tests/webservices/amazon/data")
