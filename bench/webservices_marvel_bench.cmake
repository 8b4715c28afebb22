# A 100-comic Marvel answer into a page, comics, identifiers and prices
# against Python's json.loads, and a search through the session against a
# stand-in on 127.0.0.1.
fv_benchmark(webservices_marvel_bench webservices_marvel_bench.cpp)
target_link_libraries(webservices_marvel_bench PRIVATE fv_webservices fv_test_support)
target_compile_definitions(webservices_marvel_bench PRIVATE
    FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
    FV_MARVEL_DATA="${CMAKE_SOURCE_DIR}/tests/webservices/marvel/data")
