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

. "$here/../fullhd-display.sh"
trap 'kill ${content:-} ${xvfb:-} 2>/dev/null || true' EXIT

QT_QPA_PLATFORM=xcb "$bench" --content &
content=$!
sleep 1.5
QT_QPA_PLATFORM=xcb "$bench" --compare "$seconds" "$out"
