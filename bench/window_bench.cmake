# A library window over a library of 100,000 generated books with covers:
# a finished list to its first screenful, typing while the library is read,
# a search by author, and the side bar organised by 30,000 authors.
fv_benchmark(window_bench window_bench.cpp)
target_link_libraries(window_bench PRIVATE fv_ui_library Qt6::Widgets)
target_compile_definitions(window_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
