# The floor of startup_bench.sh: a Qt main window with a menu bar, a tool bar and a list of 60 rows.
add_executable(floor_window floor_window.cpp)
target_link_libraries(floor_window PRIVATE Qt6::Widgets)
