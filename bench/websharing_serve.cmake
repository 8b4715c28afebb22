# A generated library shared over HTTP, for bench/websharing_bench.sh (a
# program that runs until stopped, not a Google Benchmark).
add_executable(websharing_serve websharing_serve.cpp)
target_link_libraries(websharing_serve PRIVATE fv_websharing)
target_include_directories(websharing_serve PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
fv_use_pch(websharing_serve)
target_compile_definitions(websharing_serve PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
