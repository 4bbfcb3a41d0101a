# Sourced by the benchmarks' run scripts inside scripts/headless-desktop: starts a 1920x1080 Xvfb
# of its own on a free display, exports DISPLAY and leaves its process id in $xvfb. $out is a
# folder for its log.
for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.05; done
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; break; fi
    wait "$xvfb" 2>/dev/null || true
done
