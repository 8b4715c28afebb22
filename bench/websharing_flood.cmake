# Slow readers of a large book against the shared library's server and
# against a peer, for bench/websharing_flood_bench.sh (a program that prints
# its figures, not a Google Benchmark). Its clients are the server tests'.
add_executable(websharing_flood websharing_flood.cpp ${CMAKE_SOURCE_DIR}/tests/http/ServerHarness.cpp)
target_link_libraries(websharing_flood PRIVATE fv_websharing)
target_include_directories(websharing_flood PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/http)
fv_use_pch(websharing_flood)
target_compile_definitions(websharing_flood PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
