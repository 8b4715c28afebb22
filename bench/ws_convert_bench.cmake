# Service records of every service (from the client tests' fixtures) into
# books: 10,000 records a run, records per second.
fv_benchmark(ws_convert_bench ws_convert_bench.cpp)
target_link_libraries(ws_convert_bench PRIVATE fv_model_conversions)
target_compile_definitions(ws_convert_bench PRIVATE
    FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
    FV_SERVICE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/webservices")
