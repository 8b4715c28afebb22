#!/bin/sh
# Kills the library's long work (import, a save of every book, removal,
# backup, exports to a folder, conversions, Optimize) at random moments, many rounds on a library of many books, and
# prints what each next start left. Usage: bench/kill-rounds.sh [build] [rounds] [books]
build=${1:-build}
FV_KILL_ROUNDS=${2:-40} FV_KILL_BOOKS=${3:-1000} QT_QPA_PLATFORM=offscreen \
    exec "$build/bin/tests_services" --gtest_filter='LibraryKill.*'
