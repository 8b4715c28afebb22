# Makes the 100,000-book library that startup_bench.sh starts the program on.
add_executable(startup_library startup_library.cpp)
target_link_libraries(startup_library PRIVATE fv_library)
target_compile_definitions(startup_library PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
fv_use_pch(startup_library)
