#!/usr/bin/env bash
# Runs every benchmark that the build made. Usage: bench/run-all.sh [build-dir]
set -euo pipefail
build=${1:-build}
for b in "$build"/bin/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
for s in "$(dirname "$0")"/*_bench.sh; do
    [ -x "$s" ] || continue
    echo "== $(basename "$s")"
    "$s" "$build"
done
