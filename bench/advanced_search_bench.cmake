# The advanced search window over a library window on 100,000 generated
# books: opening, an "all of" search and a search every book meets (against
# plain sqlite3), and the longest wait of the interface thread.
fv_benchmark(advanced_search_bench advanced_search_bench.cpp)
target_link_libraries(advanced_search_bench PRIVATE fv_ui_library Qt6::Widgets SQLite::SQLite3)
target_compile_definitions(advanced_search_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
target_include_directories(advanced_search_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/QuietShell.h
