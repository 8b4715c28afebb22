# Imports generated EPUBs into a new library through the folder walker, the
# staging on the event loop and the import path, beside a plain copy of the
# files and the decoding of their covers.
# Its kill test (--kill-test) runs under CTest at a small size.
fv_benchmark(import_bench import_bench.cpp)
target_link_libraries(import_bench PRIVATE fv_services Qt6::Gui)
target_compile_definitions(import_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                FV_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
add_test(NAME ImportKillTest COMMAND import_bench --kill-test 48)
set_tests_properties(ImportKillTest PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
