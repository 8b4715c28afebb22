#!/usr/bin/env bash
# The program's HTTP client (HTTP::Fetcher) against curl, both asking
# Debian's nginx on loopback for the same 2,000 files of 4 KiB, one after
# another over kept-alive connections (ours from one worker, as a service
# session asks; curl in one run over the same list). Then eight servers
# that answer after 100 ms, asked at once.
# Goals: at least a third of curl's rate and 1,000 requests/s; the eight
# answers within 150 ms.
#
# Usage: bench/http_fetch_bench.sh [build-dir]
# Needs: the http_fetch program of the build, nginx (nginx-light), curl,
# wrk (the shared peer script checks for it), python3.
set -euo pipefail

build=${1:-build}
serve="$build/bin/http_fetch"
threads=1
duration=1s
connections=1
requests=2000

bench_name=http_fetch_bench
. "$(dirname "$0")/nginx_peer.sh"
if ! command -v curl >/dev/null; then
    echo "$bench_name: curl is missing (scripts/install-deps.sh --bench)" >&2
    exit 1
fi

mkdir -p "$work/www"
python3 -c 'import sys; sys.stdout.write(("0123456789abcdef" * 4 + "\n")[:64] * 64)' > "$work/www/f1.txt"
for i in $(seq 2 100); do
    cp "$work/www/f1.txt" "$work/www/f$i.txt"
done
start_nginx "$work/www" "text/plain txt;"

: > "$work/urls"
: > "$work/curl.conf"
for i in $(seq 1 "$requests"); do
    url="http://127.0.0.1:$nginx_port/f$((i % 100 + 1)).txt"
    echo "$url" >> "$work/urls"
    printf 'url = "%s"\noutput = "/dev/null"\n' "$url" >> "$work/curl.conf"
done

# Seconds for the whole list, best of three.
ours_best=""
curl_best=""
for round in 1 2 3; do
    read -r seconds failures _ < <("$serve" urls "$work/urls")
    if [ "$failures" != 0 ]; then
        echo "$bench_name: $failures of our requests failed" >&2
        exit 1
    fi
    ours_best=$(awk -v a="$seconds" -v b="${ours_best:-1e9}" 'BEGIN { print (a < b ? a : b) }')
    start=$(date +%s.%N)
    curl -s -f --config "$work/curl.conf"
    seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
    curl_best=$(awk -v a="$seconds" -v b="${curl_best:-1e9}" 'BEGIN { print (a < b ? a : b) }')
done
ours_rate=$(awk -v n="$requests" -v s="$ours_best" 'BEGIN { printf "%.0f", n / s }')
curl_rate=$(awk -v n="$requests" -v s="$curl_best" 'BEGIN { printf "%.0f", n / s }')
echo "$requests keep-alive GETs of 4 KiB: ours $ours_rate requests/s, curl $curl_rate requests/s"
awk -v a="$ours_rate" -v b="$curl_rate" 'BEGIN {
    printf "ratio: %.2f (goal: at least 0.33, and at least 1000 requests/s: %s)\n", a / b,
           (a / b >= 0.33 && a >= 1000) ? "met" : "NOT MET" }'

read -r parallel_ms failures < <("$serve" parallel 8 100)
echo "eight servers answering after 100 ms, asked at once: $parallel_ms ms, $failures failures" \
     "(goal: within 150 ms: $([ "$failures" = 0 ] && [ "$parallel_ms" -le 150 ] && echo met || echo NOT MET))"
