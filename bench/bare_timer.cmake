# A bare Qt program with a 5 ms timer, the yardstick of browse_bench's timer gaps.
add_executable(bare_timer bare_timer.cpp)
target_link_libraries(bare_timer PRIVATE Qt6::Widgets)
