#!/usr/bin/env bash
# Sets everything up and shows Taminel on a bundled sample mesh: a window
# where there is a display, otherwise a headless render to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
MESH="${1:-samples/torus.3ds}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: build/taminel $MESH (press ? in the window for help)" >&2
  exec build/taminel "$MESH"
fi
echo "run: no display, rendering $MESH headless" >&2
OUT="$PWD/taminel-sample.png"
printf 'frames 30\nview %s\n' "$OUT" | build/taminel --headless --script - "$MESH"
echo "No display: rendered $MESH headless to $OUT"
