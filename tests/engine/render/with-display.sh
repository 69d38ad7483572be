#!/usr/bin/env bash
# Runs a program that draws with OpenGL on a display of its own: a private
# Xvfb with Mesa's software GL. Xvfb picks a free display number itself
# (-displayfd), so tests can run side by side. Without Xvfb the program runs
# with no display at all and falls back to EGL on Mesa (or skips). With the
# private display up, VESTRIMO_TEST_DISPLAY=1 tells the tests that the
# project's set-up is in place, so a GL context that cannot be had is a
# failure, not a reason to skip.
set -u
export LIBGL_ALWAYS_SOFTWARE=1
if ! command -v Xvfb >/dev/null 2>&1; then
    unset DISPLAY WAYLAND_DISPLAY
    exec "$@"
fi
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [[ -s $dir/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
display=$(tr -d '[:space:]' <"$dir/display" 2>/dev/null || true)
if [[ -z $display ]]; then
    echo "with-display: Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
    kill "$xvfb" 2>/dev/null
    rm -rf "$dir"
    unset DISPLAY WAYLAND_DISPLAY
    exec "$@"
fi
unset WAYLAND_DISPLAY
# The program runs in the background so that a stopped test (a time-out)
# still takes its Xvfb down with it.
DISPLAY=":$display" VESTRIMO_TEST_DISPLAY=1 "$@" &
child=$!
cleanup() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap 'kill "$child" 2>/dev/null; cleanup; exit 143' TERM INT HUP
wait "$child"
status=$?
cleanup
exit "$status"
