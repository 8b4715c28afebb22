# The list box against QTreeWidget, a page-down repaint, and the file search's
# walk against find(1) on a generated tree.
fv_benchmark(platform_bench platform_bench.cpp)
target_link_libraries(platform_bench PRIVATE fv_platform fv_staging Qt6::Widgets Qt6::Test)
