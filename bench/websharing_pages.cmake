# Requests beside the writing of a large genre's pages (a program that
# prints its figures, not a Google Benchmark).
add_executable(websharing_pages_bench websharing_pages_bench.cpp)
target_link_libraries(websharing_pages_bench PRIVATE fv_websharing)
fv_use_pch(websharing_pages_bench)
target_compile_definitions(websharing_pages_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
