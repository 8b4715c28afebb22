# What startup_bench.sh times from: the drawings on an X display, through
# the Damage extension (libxcb-damage0-dev, scripts/install-deps.sh --bench).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FV_XCB_DAMAGE IMPORTED_TARGET xcb xcb-damage)
if(FV_XCB_DAMAGE_FOUND)
    add_executable(screen_watch screen_watch.cpp)
    target_link_libraries(screen_watch PRIVATE PkgConfig::FV_XCB_DAMAGE)
else()
    message(STATUS "screen_watch (startup_bench.sh) is not built: xcb-damage is missing (scripts/install-deps.sh --bench)")
endif()
