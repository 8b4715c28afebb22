# The import pane, offscreen, from display() to "importBooks": generated EPUBs
# found, staged, listed and imported into a new library and into a big one
# (100,000 generated books, or with --books a copy of a cached library).
fv_benchmark(import_pane_bench import_pane_bench.cpp)
target_link_libraries(import_pane_bench PRIVATE fv_ui_import Qt6::Widgets)
target_include_directories(import_pane_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/QuietShell.h
target_compile_definitions(import_pane_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                     FV_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
# The mixed folder's books are the tests' own, made by the tests' writers.
target_sources(import_pane_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ui/import/SharedBookFixtures.cpp)
target_link_libraries(import_pane_bench PRIVATE fv_test_support PkgConfig::LibArchive)
