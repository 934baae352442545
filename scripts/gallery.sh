#!/usr/bin/env bash
# Renders the pictures of docs/: a contact sheet of the render modes
# (modes.png) and the window with its parts named (window.png).
#
#   scripts/gallery.sh [--build DIR] [--mesh FILE] [--modes "0 1 ..."] [--out DIR]
#
# --build   use the programs already built in DIR (default: set up and build
#           into build/ with scripts/setup.sh)
# --mesh    a mesh file to show (default: the built-in Bezier teapot)
# --modes   the render modes on the sheet (default: all, 0 to 22)
# --out     where the two pictures go (default: docs/)
#
# Every mode is drawn headless at one angle, set with the rotation stopped by
# one drag with `rotary` on "cust" (a step of 1/256 turn per 4 pixels): 76
# steps about x (a little past a quarter turn) and -20 about y. The teapot,
# which fills less of the unit cube than most meshes, is zoomed in twice.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=""
MESH=""
MODES="$(seq -s ' ' 0 22)"
OUT="docs"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD_DIR="$2"; shift 2 ;;
    --mesh) MESH="$2"; shift 2 ;;
    --modes) MODES="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--mesh FILE] [--modes \"0 1 ...\"] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$BUILD_DIR" ]; then
  scripts/setup.sh >/dev/null
  BUILD_DIR=build
fi
for program in taminel taminel_contact_sheet taminel_window_legend; do
  if [ ! -x "$BUILD_DIR/$program" ]; then
    echo "$0: $BUILD_DIR/$program is missing (build the project first)" >&2
    exit 1
  fi
done
if [ -n "$MESH" ] && [ ! -r "$MESH" ]; then
  echo "$0: $MESH: cannot be read" >&2
  exit 1
fi
if [ -z "${MODES// /}" ]; then
  echo "$0: no render mode given" >&2
  exit 2
fi
for mode in $MODES; do
  case "$mode" in
    [0-9] | 1[0-9] | 2[0-2]) ;;
    *) echo "$0: $mode is not a render mode (0 to 22)" >&2; exit 2 ;;
  esac
done

WORK="$(mktemp -d)"
SAVED="$(basename "${MESH%.*}")"
[ -n "$MESH" ] || SAVED=teapot
SAVED="$SAVED.stl"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

{
  if [ -z "$MESH" ]; then
    echo 'button "bezier sr."'
    echo 'button "zoom in"'
    echo 'button "zoom in"'
  fi
  echo 'set "run / stop" 0'
  echo 'set rotary 3'
  echo 'press 100 300'
  echo 'move 404 220'
  echo 'release 404 220'
  echo 'set rotary 0'
  for mode in $MODES; do
    echo "set \"dr. model\" $mode"
    echo 'frames 2'
    echo "shot $WORK/mode$mode.png"
  done
  # The window in the start mode at the same angle, after a save (Ctrl+S)
  # so that the band above the viewport shows its report.
  echo 'set "dr. model" 18'
  echo 'key Ctrl+S'
  echo "answer $WORK/$SAVED"
  echo 'frames 2'
  echo "shot $WORK/window.png"
} >"$WORK/script"

# The start-up file answers the open-file dialog; the teapot then replaces it.
"$BUILD_DIR/taminel" --headless --screen 1366x768 --script "$WORK/script" "${MESH:-samples/torus.3ds}"

tiles=()
for mode in $MODES; do
  tiles+=("$mode=$WORK/mode$mode.png")
done
"$BUILD_DIR/taminel_contact_sheet" --columns 4 --shrink 3 "$OUT/modes.png" "${tiles[@]}"
"$BUILD_DIR/taminel_window_legend" "$WORK/window.png" "$OUT/window.png"
echo "wrote $OUT/modes.png and $OUT/window.png"
