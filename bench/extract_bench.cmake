# The book extractor on long comics and a 2 GB CBZ, against bsdtar and unzip in the same run.
fv_benchmark(extract_bench extract_bench.cpp ${CMAKE_SOURCE_DIR}/tests/ebook/extraction/ArchiveFixtures.cpp)
target_include_directories(extract_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ebook/extraction)
target_link_libraries(extract_bench PRIVATE fv_ebook Qt6::Gui PkgConfig::LibArchive)
