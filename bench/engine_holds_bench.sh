#!/usr/bin/env bash
# The web engine's holds of the interface thread: the longest gaps of a 5 ms
# timer (reader_first_read) in the engine's start ahead (after the first
# window's paint, as the application starts it) and in a cold first Read
# (the engine not started ahead), each quiet and beside busy loops (twice
# as many as the processors this script may use; run it under taskset to
# choose them). Every hold over 50 ms is printed with its run, then the
# longest of each case and the goal: no hold > 50 ms, beside busy loops
# too. The load average is given before each case (a shared machine is
# never quite quiet).
# With --sandbox, run as root, the program runs as nobody so that the
# engine keeps its sandbox (and the zygote it needs), as for a user; as
# root the engine runs without a sandbox.
# With --xvfb the program draws on a virtual X display of its own (Xvfb) as
# on a user's display (the engine's drawing context and views then use the
# system's OpenGL, here its software renderer), not offscreen.
# Usage: bench/engine_holds_bench.sh [build-dir or the program] [runs] [--sandbox] [--xvfb]
set -euo pipefail

build=${1:-build}
runs=${2:-5}
sandbox=""
xvfb=""
for option in "${@:3}"; do
    case "$option" in
    --sandbox) sandbox=--sandbox ;;
    --xvfb) xvfb=--xvfb ;;
    *) echo "engine_holds_bench: unknown option $option" >&2; exit 1 ;;
    esac
done
program="$build/bin/reader_first_read"
[ -x "$program" ] || program="$build/bench/reader_first_read"
[ -f "$build" ] && program="$build"
if [ ! -x "$program" ]; then
    echo "engine_holds_bench: build reader_first_read first" >&2
    exit 1
fi
program=$(realpath "$program")
work=$(mktemp -d)
chmod 755 "$work"
runner=()
if [ "$sandbox" = --sandbox ] && [ "$(id -u)" = 0 ]; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 777 "$work"
fi
spinners=()
stopSpinners() {
    for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
    spinners=()
}
display=()
xvfbPid=""
cleanUp() {
    stopSpinners
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanUp EXIT
display=(QT_QPA_PLATFORM=offscreen)
if [ "$xvfb" = --xvfb ]; then
    command -v Xvfb > /dev/null || { echo "engine_holds_bench: Xvfb is not installed" >&2; exit 1; }
    # The server picks a free display and writes its number when ready.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
    xvfbPid=$!
    for ((i = 0; i < 100; ++i)); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "engine_holds_bench: Xvfb did not start" >&2; exit 1; }
    display=(DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb)
fi
busyLoops=$((2 * $(nproc)))

sandboxed=off
if [ ${#runner[@]} -gt 0 ] || [ "$(id -u)" != 0 ]; then sandboxed=on; fi
echo "engine_holds_bench: $runs runs a case; $(nproc) processors; the engine's sandbox $sandboxed; drawn ${display[*]}"
for mode in warm-up first-read; do
    for load in quiet busy; do
        [ "$load" = busy ] && for ((i = 0; i < busyLoops; ++i)); do
            sh -c 'while :; do :; done' &
            spinners+=($!)
        done
        [ "$load" = busy ] && sleep 1
        what=$([ "$mode" = warm-up ] && echo "start ahead" || echo "cold first Read")
        beside=$([ "$load" = busy ] && echo "beside $busyLoops busy loops" || echo "quiet")
        echo "== $what, $beside; load average $(cut -d' ' -f1-3 /proc/loadavg)"
        args=()
        [ "$mode" = warm-up ] && args=(--warm-up)
        : > "$work/longest"
        for ((run = 1; run <= runs; ++run)); do
            home="$work/home$run-$mode-$load"
            mkdir -p "$home"
            [ ${#runner[@]} -gt 0 ] && chmod 777 "$home"
            env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" TMPDIR="$home" "${display[@]}" \
                "${runner[@]}" "$program" "${args[@]}" 2>/dev/null > "$work/out" || true
            if [ "$mode" = warm-up ]; then
                prefix="warm-up"
                summary=$(grep -m1 '^warm-up [0-9]' "$work/out" || true)
            else
                prefix="first Read"
                summary=$(grep -m1 '^first page' "$work/out" || true)
            fi
            if [ -z "$summary" ]; then
                echo "  run $run: no figures (the program failed)"
                continue
            fi
            longest=$(sed -E 's/.*held at most ([0-9]+) ms \(([0-9.]+) ms its own\).*/\1 \2/' <<< "$summary")
            echo "$longest" >> "$work/longest"
            grep "^$prefix hold " "$work/out" | sed -E "s/^$prefix hold /  run $run: hold /" || true
        done
        stopSpinners
        awk -v what="$what" -v beside="$beside" -v load="$load" '
            { ms[++n] = $1; own[n] = $2; if ($1 > most) { most = $1; mostOwn = $2 } }
            function median(a, n,   i, j, t) {
                for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            END {
                if (!n) { printf "  %s, %s: no run gave figures\n", what, beside; exit }
                printf "  %s, %s: longest hold %d ms (%.1f ms its own), the runs'"'"' longest holds median %.1f ms over %d runs; goal no hold > 50 ms: %s\n",
                       what, beside, most, mostOwn, median(ms, n), n, most <= 50 ? "met" : "NOT met"
            }' "$work/longest" | tee -a "$work/verdicts"
    done
done
echo "== summary"
cat "$work/verdicts"
