# The list control's views over a flat row model of a million rows: a model
# set or reset to its first paint, and the frames of a scroll.
fv_benchmark(list_view_bench list_view_bench.cpp)
target_link_libraries(list_view_bench PRIVATE fv_platform Qt6::Widgets Qt6::Test)
