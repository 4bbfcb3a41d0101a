#!/usr/bin/env bash
# Capture benchmark. Usage: bench/capture/run-bench.sh [BUILD_DIR] [SECONDS]
# Runs inside scripts/headless-desktop (started here when needed) on a 1920x1080 Xvfb of its own,
# first with changing full-screen content, then with a still form where only a 200 x 100 field and
# the cursor change, and prints the figures of both recorders for each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-20}
if [ -z "${LUMKO_HEADLESS_DESKTOP:-}" ]; then
    exec "$here/../../scripts/headless-desktop" "$0" "$build" "$seconds"
fi
bench=$build/bench/capture/bench_capture
out=$(mktemp -d "${LUMKO_DESKTOP_DIR:-/tmp}/bench-capture.XXXXXX")

. "$here/../fullhd-display.sh"
trap 'kill ${content:-} ${xvfb:-} 2>/dev/null || true' EXIT

QT_QPA_PLATFORM=xcb "$bench" --content &
content=$!
sleep 1.5
mkdir -p "$out/changing" "$out/still"
QT_QPA_PLATFORM=xcb "$bench" --compare "$seconds" "$out/changing" "changing content" 0.45
kill "$content"; wait "$content" 2>/dev/null || true

QT_QPA_PLATFORM=xcb "$bench" --still-content &
content=$!
sleep 1.5
echo
QT_QPA_PLATFORM=xcb "$bench" --compare "$seconds" "$out/still" "mostly still content (200x100 field and cursor)" 0.2
