#!/usr/bin/env bash
# Stop-to-prompt benchmark. Usage: bench/stop-to-prompt/run-bench.sh [BUILD_DIR] [bench_stop_to_prompt options]
# Runs inside scripts/headless-desktop (started here when needed) on a 1920x1080 Xvfb of its own,
# with the capture benchmark's changing content on screen, and prints the figures per stage.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
if [ -z "${LUMKO_HEADLESS_DESKTOP:-}" ]; then
    exec "$here/../../scripts/headless-desktop" "$0" "$build" "$@"
fi
out=$(mktemp -d "${LUMKO_DESKTOP_DIR:-/tmp}/bench-stop.XXXXXX")
. "$here/../fullhd-display.sh"
trap 'kill ${content:-} ${xvfb:-} 2>/dev/null || true' EXIT

QT_QPA_PLATFORM=xcb "$build/bench/capture/bench_capture" --content &
content=$!
sleep 1.5
QT_QPA_PLATFORM=xcb "$build/bench/stop-to-prompt/bench_stop_to_prompt" "$@"
