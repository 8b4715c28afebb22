#!/usr/bin/env bash
# The shared library's web server against Debian's nginx serving the same
# web folder: a library of 10,000 generated books in 20 genres (default
# covers) is shared, or with --books N the cached standard library of N
# books with a cover each (FOLVANE_BENCH_CACHE, never changed); its pages
# are generated (the server program prints the generation rate and a
# first-page time), then wrk (5 s a run, 64 keep-alive connections) asks
# for a genre's "page_1.html", for a cover and for a path that is not
# there (404) through our server and through nginx in the same run, the
# two taking turns over a few rounds, and for a genre link "/{gnr:...}"
# (ours alone). The servers run on cores of their own and wrk on others,
# so that the load generator takes no processor time from the server it
# measures.
# Prints requests per second, the median and 99th percentile of the latency and the
# processor time each server spent per request (all its threads, or all
# nginx's processes, user and system, from /proc) of each, the machine's
# load average before and after, how busy the bench's cores were in the
# second before each round (it waits a while for them to be quiet: other
# programs on them make the round's figures suspect), how many rounds began
# on quiet cores, the share of the bench's cores that neither server nor
# wrk had during each run ("others", and how many runs it passed 5% in: a
# program that comes onto those cores during a run sets its p99), and the
# goal lines: each kind at least 1.0x nginx (the
# median of the rounds' ratios), its p99 no longer than nginx's (the median
# of the rounds).
#
# Usage: bench/websharing_bench.sh [build-dir] [--books N]
# Needs: the websharing_serve program of the build, nginx, wrk, python3,
# taskset.
# Environment: WEBSHARING_BENCH_THREADS (server I/O threads, nginx workers
# and wrk threads alike; default 2), WEBSHARING_BENCH_SERVER_CORES (cores
# of the servers; default 0 to THREADS-1), WEBSHARING_BENCH_CLIENT_CORES
# (cores of wrk; default the THREADS cores after the servers'),
# WEBSHARING_BENCH_DURATION (a run; default 5s), WEBSHARING_BENCH_ROUNDS
# (default 3), WEBSHARING_BENCH_QUIET_WAIT (how long a round waits for its
# cores to be quiet; default 60 s).
set -euo pipefail

build=build
books=()
while [ $# -gt 0 ]; do
    case $1 in
        --books) books=(--books "$2"); shift 2 ;;
        *) build=$1; shift ;;
    esac
done
serve="$build/bin/websharing_serve"
threads=${WEBSHARING_BENCH_THREADS:-2}
server_cores=${WEBSHARING_BENCH_SERVER_CORES:-0-$((threads - 1))}
client_cores=${WEBSHARING_BENCH_CLIENT_CORES:-$threads-$((2 * threads - 1))}
duration=${WEBSHARING_BENCH_DURATION:-5s}
rounds=${WEBSHARING_BENCH_ROUNDS:-3}
connections=64
server_pin=(taskset -c "$server_cores")
client_pin=(taskset -c "$client_cores")

bench_name=websharing_bench
. "$(dirname "$0")/nginx_peer.sh"

# Clock ticks of processor time (user and system) the processes have used.
ticks() {
    local pid total=0
    for pid in "$@"; do
        # The fields after the name, which is in parentheses and may hold blanks.
        read -r -a fields < <(sed 's/^.*) //' "/proc/$pid/stat")
        total=$((total + fields[11] + fields[12]))
    done
    echo "$total"
}
tick_us=$((1000000 / $(getconf CLK_TCK)))

# "busy steal all": clock ticks of the bench's cores so far, what ran on
# them (user, nice and system time; the interrupts that their own traffic
# raises are left out), what the host took from them, and all their time.
cores_ticks() {
    awk -v cores="${bench_cores[*]}" '
        BEGIN { n = split(cores, list, " "); for (i = 1; i <= n; i++) wanted["cpu" list[i]] = 1 }
        $1 in wanted { busy += $2 + $3 + $4; steal += $9; for (f = 2; f <= 9; f++) all += $f }
        END { printf "%d %d %d\n", busy, steal, all }' /proc/stat
}

# "requests/s p99-in-ms processor-us-per-request p50-in-ms others-%" that wrk
# measured for one path on a port, the server being the processes given
# after the expected status. others-% is the share of the bench's cores
# that neither the server nor wrk had during the run (other programs, or
# the host): above a few per cent, the run's figures (its p99 first) tell
# of the machine rather than of the server.
measure() {
    local port=$1 where=$2 expect=$3 out before after busy0 steal0 all0 busy1 steal1 all1
    shift 3
    read -r busy0 steal0 all0 < <(cores_ticks)
    before=$(ticks "$@")
    # "times" adds the processor time of wrk (the subshell's child) as the last line.
    out=$("${client_pin[@]}" wrk -t "$threads" -c "$connections" -d "$duration" --latency "http://127.0.0.1:$port$where"; times)
    after=$(ticks "$@")
    read -r busy1 steal1 all1 < <(cores_ticks)
    if [ "$expect" != 404 ] && grep -q "Non-2xx" <<<"$out"; then
        echo "$bench_name: errors for $where on port $port:" >&2
        echo "$out" >&2
    fi
    awk -v ticks=$((after - before)) -v tick_us="$tick_us" -v busy=$((busy1 - busy0)) -v steal=$((steal1 - steal0)) \
        -v all=$((all1 - all0)) '
         /requests in/ { requests = $1 }
         /^Requests\/sec:/ { rate = $2 }
         function ms(v,    u) { u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
                                  return u == "us" ? v / 1000 : (u == "s" ? v * 1000 : v) }
         function seconds(v,    parts) { split(v, parts, "m"); sub(/s$/, "", parts[2]); return parts[1] * 60 + parts[2] }
         $1 == "50%" { p50 = ms($2) }
         $1 == "99%" { p99 = ms($2) }
         { last = $0 }
         END { split(last, child, " "); client = (seconds(child[1]) + seconds(child[2])) * 1000000 / tick_us
               others = busy - ticks - client + steal
               printf "%s %.3f %.1f %.3f %.0f\n", rate, p99, (requests > 0 ? ticks * tick_us / requests : 0), p50,
                      (all > 0 && others > 0 ? 100 * others / all : 0) }' <<<"$out"
}

# Our server: makes the library, generates the pages, then serves.
ours_port=$(free_port)
"${server_pin[@]}" "$serve" "$work/library" "$ours_port" "$threads" "${books[@]}" >"$work/serve.log" 2>"$work/serve.err" &
pids+=($!)
ours_pid=$!
wait_for_ready "$work/serve.log" "$work/serve.err" 7200
grep -v '^READY ' "$work/serve.log"
read -r _ web genre cover genre_link < <(grep '^READY ' "$work/serve.log")

# nginx over the same web folder.
start_nginx "$web" "text/html html; image/jpeg jpg; text/css css; image/png png;" "$work/library" "$web" "$web/$genre"
nginx_master=${pids[-1]}
for _ in $(seq 1 50); do
    [ "$(pgrep -c -P "$nginx_master")" -ge "$threads" ] && break
    sleep 0.1
done
mapfile -t nginx_pids < <(echo "$nginx_master"; pgrep -P "$nginx_master")

echo "servers on cores $server_cores ($threads I/O threads, nginx $threads workers); wrk on cores $client_cores:" \
    "$threads threads, $connections connections, $duration a run, $rounds rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
kinds=(page cover missing)
declare -A path=([page]="/$genre/page_1.html" [cover]="/$cover" [missing]="/$genre/no_such_page.html")
declare -A ratios ours_p99s nginx_p99s ours_cpus nginx_cpus
# The cores of a taskset list ("11-12,14"), one a line.
expand_cores() {
    local part
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
mapfile -t bench_cores < <( (expand_cores "$server_cores"; expand_cores "$client_cores") | sort -un)
# "cpuN:busy% ..." of the bench's cores over a second while the servers are
# idle (what other programs take of them), and "quiet" or "BUSY" after: a
# core more than 5% busy then makes the round's figures suspect.
one_core_load() {
    local first second
    first=$(grep '^cpu[0-9]' /proc/stat)
    sleep 1
    second=$(grep '^cpu[0-9]' /proc/stat)
    awk -v cores="${bench_cores[*]}" '
        BEGIN { n = split(cores, list, " "); for (i = 1; i <= n; i++) wanted["cpu" list[i]] = 1 }
        # user nice system idle iowait irq softirq steal: idle and iowait are not busy.
        { total = 0; for (f = 2; f <= 9; f++) total += $f; idle = $5 + $6
          if (FNR == NR) { t0[$1] = total; i0[$1] = idle; next }
          if (!($1 in wanted)) next
          dt = total - t0[$1]; busy = dt > 0 ? 100 * (dt - (idle - i0[$1])) / dt : 0
          line = line sprintf("%s:%.0f%% ", $1, busy); if (busy > 5) loud = 1 }
        END { printf "%s(%s)", line, loud ? "BUSY" : "quiet" }' <(echo "$first") <(echo "$second")
}
# The same, after waiting (up to WEBSHARING_BENCH_QUIET_WAIT seconds,
# default 60) for the cores to be quiet; says how long it waited.
core_load() {
    local load waited=0
    load=$(one_core_load)
    while [[ $load == *BUSY* ]] && [ "$waited" -lt "${WEBSHARING_BENCH_QUIET_WAIT:-60}" ]; do
        waited=$((waited + 1))
        load=$(one_core_load)
    done
    [ "$waited" -gt 0 ] && load+=", waited ${waited} s for it"
    echo "$load"
}
quiet_rounds=0
runs=0
disturbed_runs=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The two servers take turns within each round, the one that goes first
# alternating, so that a change of the machine's load between runs weighs
# on both; the goals are held against the medians of the rounds.
for round in $(seq 1 "$rounds"); do
    cores_then=$(core_load)
    [[ $cores_then == *quiet* ]] && quiet_rounds=$((quiet_rounds + 1))
    line="round $round (bench cores before it: $cores_then):"
    for kind in "${kinds[@]}"; do
        expect=""
        [ "$kind" = missing ] && expect=404
        if [ $((round % 2)) -eq 1 ]; then
            read -r ours ours_p99 ours_cpu ours_p50 ours_others < <(measure "$ours_port" "${path[$kind]}" "$expect" "$ours_pid")
            read -r theirs theirs_p99 theirs_cpu theirs_p50 theirs_others < <(measure "$nginx_port" "${path[$kind]}" "$expect" "${nginx_pids[@]}")
        else
            read -r theirs theirs_p99 theirs_cpu theirs_p50 theirs_others < <(measure "$nginx_port" "${path[$kind]}" "$expect" "${nginx_pids[@]}")
            read -r ours ours_p99 ours_cpu ours_p50 ours_others < <(measure "$ours_port" "${path[$kind]}" "$expect" "$ours_pid")
        fi
        runs=$((runs + 2))
        [ "$ours_others" -gt 5 ] && disturbed_runs=$((disturbed_runs + 1))
        [ "$theirs_others" -gt 5 ] && disturbed_runs=$((disturbed_runs + 1))
        ratios[$kind]+="$(ratio "$ours" "$theirs") "
        ours_p99s[$kind]+="$ours_p99 "
        nginx_p99s[$kind]+="$theirs_p99 "
        ours_cpus[$kind]+="$ours_cpu "
        nginx_cpus[$kind]+="$theirs_cpu "
        line+=" $kind ${path[$kind]}: ours $ours/s p50 ${ours_p50} p99 ${ours_p99} ms ${ours_cpu} us/request (others ${ours_others}%),"
        line+=" nginx $theirs/s p50 ${theirs_p50} p99 ${theirs_p99} ms ${theirs_cpu} us/request (others ${theirs_others}%) ($(ratio "$ours" "$theirs")x);"
    done
    echo "$line"
done
read -r ours_genre _ < <(measure "$ours_port" "$genre_link" 200 "$ours_pid")
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "genre link $genre_link: ours $ours_genre requests/s"
echo "rounds begun on quiet cores: $quiet_rounds of $rounds"
echo "runs that others took more than 5% of the bench cores in: $disturbed_runs of $runs"
median() { printf '%s\n' $@ | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for kind in "${kinds[@]}"; do
    r=$(median ${ratios[$kind]})
    op=$(median ${ours_p99s[$kind]})
    np=$(median ${nginx_p99s[$kind]})
    oc=$(median ${ours_cpus[$kind]})
    nc=$(median ${nginx_cpus[$kind]})
    awk -v what="$kind" -v r="$r" -v all="${ratios[$kind]}" -v op="$op" -v np="$np" -v oc="$oc" -v nc="$nc" 'BEGIN {
        printf "goal %s against nginx: %s (median ratio %.2f of %s; goal at least 1.00)\n", what, (r >= 1.0 ? "met" : "NOT MET"), r, all
        printf "goal %s p99: %s (median ours %.3f ms, nginx %.3f ms; goal no longer than nginx)\n", what, (op <= np ? "met" : "NOT MET"), op, np
        printf "%s processor time per request (median): ours %.1f us, nginx %.1f us\n", what, oc, nc }'
done
awk -v a="$ours_genre" 'BEGIN { printf "goal genre link: %s (%.0f requests/s, goal at least 10000)\n", (a >= 10000 ? "met" : "NOT MET"), a }'
