# The shared library's password under guessing (a program that prints its
# figures, not a Google Benchmark).
add_executable(websharing_auth_bench websharing_auth_bench.cpp)
target_link_libraries(websharing_auth_bench PRIVATE fv_websharing)
fv_use_pch(websharing_auth_bench)
target_compile_definitions(websharing_auth_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
