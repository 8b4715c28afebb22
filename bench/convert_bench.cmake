# MOBI and AZW3 to EPUB against mobitool -e (libmobi-tools) in the same run,
# and the event loop while the conversion thread works.
fv_benchmark(convert_bench convert_bench.cpp)
target_link_libraries(convert_bench PRIVATE fv_services Qt6::Gui)
