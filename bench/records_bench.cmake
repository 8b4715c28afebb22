# The book records: 1,000 EPUBs loaded with metadata and cover against a
# Python reader in the same run, long comics paged, and a 2 GB CBZ paged
# through in bounded memory.
fv_benchmark(records_bench records_bench.cpp ${CMAKE_SOURCE_DIR}/tests/ebook/extraction/ArchiveFixtures.cpp)
target_include_directories(records_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ebook/extraction)
target_link_libraries(records_bench PRIVATE fv_ebook Qt6::Gui PkgConfig::LibArchive)
