#!/usr/bin/env bash
# The Dropbox session's transfers against curl on the same bytes in the
# same run: 200 MB down from Debian's nginx (a POST to the content host's
# download path, which nginx answers with the file and its ranges) and the
# largest single upload (150 MiB less a byte) up to our stand-in in a
# process of its own; the peak growth of our memory; what a cut and its
# resume add; 20 cancels under way.
# Goals: each way at least 0.7x curl's throughput; memory growth below
# 50 MB; a resume adds less than 1 s; the worst cancel below 100 ms.
#
# Usage: bench/cloud_transfer_bench.sh [build-dir]
# Needs: the cloud_transfer and fv_cloud_stand_in programs of the build,
# nginx (nginx-light), curl, wrk (the shared peer script checks for it).
set -euo pipefail

build=${1:-build}
serve="$build/bin/cloud_transfer"
threads=1
bench_name=cloud_transfer_bench
. "$(dirname "$0")/nginx_peer.sh"
if ! command -v curl >/dev/null; then
    echo "$bench_name: curl is missing (scripts/install-deps.sh --bench)" >&2
    exit 1
fi

mkdir -p "$work/www/2/files" "$work/run"
head -c 200000000 /dev/urandom > "$work/www/2/files/big.bin"
# nginx serves a static file to GET only: the POST of the download path is
# turned into a GET of the file (error_page's internal redirect), ranges kept.
nginx_server_extra='location = /2/files/download { error_page 405 = /2/files/big.bin; return 405; }'
start_nginx "$work/www" "application/octet-stream bin;" "$work/www" "$work/www/2" "$work/www/2/files"

"$serve" "$nginx_port" "$work/www/2/files/big.bin" "$work/run"
