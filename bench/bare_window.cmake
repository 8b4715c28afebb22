# A bare Qt window, the yardstick of startup_bench.sh's first pixels.
add_executable(bare_window bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
