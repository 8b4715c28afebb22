# The generic database layer against plain prepared sqlite3 calls.
fv_benchmark(db_bench db_bench.cpp)
target_link_libraries(db_bench PRIVATE fv_database_generic SQLite::SQLite3)
