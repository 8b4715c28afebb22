# The same-result tables of the searches and sorts (quick search keys,
# advanced search rows, sort orders) on a library of generated books
# (100,000 unless --books says): each row passes or fails, with its time.
fv_benchmark(same_results_bench same_results_bench.cpp)
target_link_libraries(same_results_bench PRIVATE fv_ui_library Qt6::Widgets)
target_compile_definitions(same_results_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
target_include_directories(same_results_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/SameResultTables.h
