#!/bin/sh
# Takes the README's pictures: straight-four in a private Xvfb, stopped on a frame with
# "*", its window (client area only, as there is no window manager) saved as a PNG.
# Usage: tests/window/take_screenshot.sh path/to/straight-four [output.png [viewer options...]]
#   e.g. tests/window/take_screenshot.sh build/window/x11/straight-four docs/anaglyph.png \
#          --stereo anaglyph
# Needs Xvfb, xdotool and ImageMagick's import.
set -eu
viewer=${1:?usage: $0 path/to/straight-four [output.png [viewer options...]]}
out=${2:-docs/screenshot.png}
shift
[ $# -gt 0 ] && shift

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
trap 'kill $viewer_pid $xvfb 2>/dev/null || true; rm -f "$fdfile"' EXIT
viewer_pid=
while [ ! -s "$fdfile" ]; do sleep 0.1; done
export DISPLAY=":$(head -n1 "$fdfile")"

"$viewer" "$@" &
viewer_pid=$!
sleep 3  # all frames loaded, the engine turning at its start-up pace
window=$(xdotool search --sync --name '^ZAV Straight Four')
xdotool windowfocus --sync "$window" key asterisk
sleep 1
import -window "$window" "$out"
xdotool key --window "$window" Escape
wait "$viewer_pid"
echo "wrote $out"
