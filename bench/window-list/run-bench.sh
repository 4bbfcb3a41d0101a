#!/usr/bin/env bash
# Window list benchmark. Usage: bench/window-list/run-bench.sh [BUILD_DIR] [WINDOWS] [RUNS]
# Inside scripts/headless-desktop (started here when needed): WINDOWS real windows (default 600)
# managed by the desktop's window manager, then RUNS reads of the window list (default 30).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
windows=${2:-600}
runs=${3:-30}
if [ -z "${LUMKO_HEADLESS_DESKTOP:-}" ]; then
    exec "$here/../../scripts/headless-desktop" "$0" "$build" "$windows" "$runs"
fi
QT_QPA_PLATFORM=xcb "$build/bench/window-list/bench_window_list" "$windows" "$runs"
