#!/usr/bin/env bash
# Capture benchmark. Usage: bench/capture/run-bench.sh [BUILD_DIR] [SECONDS]
# Runs inside scripts/headless-desktop (started here when needed) on a 1920x1080 Xvfb of its own,
# with changing full-screen content, and prints the figures of both recorders.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-20}
if [ -z "${LUMKO_HEADLESS_DESKTOP:-}" ]; then
    exec "$here/../../scripts/headless-desktop" "$0" "$build" "$seconds"
fi
bench=$build/bench/capture/bench_capture
out=$(mktemp -d "${LUMKO_DESKTOP_DIR:-/tmp}/bench-capture.XXXXXX")

for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.05; done
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; break; fi
    wait "$xvfb" 2>/dev/null || true
done
trap 'kill ${content:-} ${xvfb:-} 2>/dev/null || true' EXIT

QT_QPA_PLATFORM=xcb "$bench" --content &
content=$!
sleep 1.5
QT_QPA_PLATFORM=xcb "$bench" --compare "$seconds" "$out"
