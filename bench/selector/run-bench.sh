#!/usr/bin/env bash
# Selector benchmark. Usage: bench/selector/run-bench.sh [BUILD_DIR] [RUNS]
# Inside scripts/headless-desktop (started here when needed): the Lumko program with onboarding
# done, then the peer (flameshot's daemon with "flameshot gui"), each asked RUNS times for its
# region overlay; prints the median and 95th percentile of both. With COMPOSITOR=1 a compositing
# manager runs meanwhile (the translucent overlay instead of the picture of the screen).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-50}
if [ -z "${LUMKO_HEADLESS_DESKTOP:-}" ]; then
    exec "$here/../../scripts/headless-desktop" "$0" "$build" "$runs"
fi
bench=$build/bench/selector/bench_selector
out=$(mktemp -d "${LUMKO_DESKTOP_DIR:-/tmp}/bench-selector.XXXXXX")
# A plain bright desktop, so that dimming shows at the probe pixel.
xsetroot -solid '#5a9bd5'
if [ "${COMPOSITOR:-0}" = 1 ]; then
    xcompmgr -n >"$out/xcompmgr.log" 2>&1 &
    compositor=$!
    sleep 1
fi

mkdir -p "$XDG_CONFIG_HOME/Lumko"
printf '{ "qm.onboarding.hasCompletedOnboarding": true }\n' >"$XDG_CONFIG_HOME/Lumko/settings.json"
QT_QPA_PLATFORM=xcb "$build/src/lumko" >"$out/lumko.log" 2>&1 &
lumko=$!
trap 'kill ${lumko:-} ${peer:-} ${compositor:-} 2>/dev/null || true' EXIT
for _ in $(seq 200); do grep -q "toggleRecording grabbed" "$out/lumko.log" && break; sleep 0.05; done
grep -q "toggleRecording grabbed" "$out/lumko.log" || { echo "Lumko did not grab its hot key"; cat "$out/lumko.log"; exit 1; }
sleep 0.5
"$bench" hotkey "$runs"
kill "$lumko"; wait "$lumko" 2>/dev/null || true
lumko=

if command -v flameshot >/dev/null; then
    QT_QPA_PLATFORM=xcb flameshot >"$out/flameshot.log" 2>&1 &
    peer=$!
    sleep 2
    QT_QPA_PLATFORM=xcb "$bench" command "$runs" flameshot gui
else
    echo "flameshot runs=0 (not installed)"
fi
