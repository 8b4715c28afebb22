#!/usr/bin/env bash
# Runs every fuzz target for a while, a few at a time, and prints its figures.
#   fuzz/run-all.sh [build-folder] [seconds] [at-once]      (build-fuzz 300 3)
# Each run starts from fuzz/corpus/<target> (seeds) and fuzz/regressions/
# <target> (inputs that once found a fault) and keeps what it finds in a
# scratch folder; a crash leaves its input there too, to be mended and then
# kept in fuzz/regressions/<target>, where the replay test runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-300}
atOnce=${3:-3}
scratch=$(mktemp -d /tmp/folvane-fuzz.XXXXXX)
targets=()
for source in fuzz/*_fuzz.cpp; do
    name=${source##*/}
    targets+=("${name%_fuzz.cpp}")
done

run() {
    local t=$1 dict=()
    case $t in
        rtf) dict=(-dict=fuzz/rtf.dict) ;;
        plist|xml_metadata|epub_package) dict=(-dict=fuzz/xml.dict) ;;
        json) dict=(-dict=fuzz/json.dict) ;;
    esac
    local kept=("fuzz/corpus/$t")
    [ -d "fuzz/regressions/$t" ] && kept+=("fuzz/regressions/$t")
    mkdir -p "$scratch/$t"
    "$build/bin/${t}_fuzz" "$scratch/$t" "${kept[@]}" "${dict[@]}" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$scratch/$t-" > "$scratch/$t.log" 2>&1 || true
}

for t in "${targets[@]}"; do
    while [ "$(jobs -r | wc -l)" -ge "$atOnce" ]; do sleep 5; done
    run "$t" &
done
wait

printf '%-16s %12s %8s %8s %10s  %s\n' target executions cov ft corpus findings
for t in "${targets[@]}"; do
    log=$scratch/$t.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(find "$scratch/$t" -type f | wc -l)
    findings=$(find "$scratch" -maxdepth 1 -type f -name "$t-*" | wc -l)
    printf '%-16s %12s %8s %8s %10s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$findings"
done
echo "logs and findings: $scratch"
