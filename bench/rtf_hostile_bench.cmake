# Time and peak memory of reading hostile RTF shapes (long double-byte runs,
# tiny groups, huge font tables) at growing sizes: each size in its own process.
add_executable(rtf_hostile_bench rtf_hostile_bench.cpp)
target_link_libraries(rtf_hostile_bench PRIVATE fv_core)
fv_use_pch(rtf_hostile_bench)
