#!/bin/sh
# Golden check for changes that must keep every picture and file the same:
# renders the torus and sphere samples in all 23 modes with each program,
# runs the repairs and `save obj.`, and prints the sha256 of every PNG and
# saved file. Run it on the tree before and after a change and compare:
#
#   scripts/golden_check.sh build > before.txt    # on the old tree
#   scripts/golden_check.sh build > after.txt     # on the new tree
#   diff before.txt after.txt && echo identical
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

write_script() {
  out=$1
  {
    mode=0
    while [ $mode -lt 23 ]; do
      echo "set \"dr. model\" $mode"
      echo "frames 3"
      echo "view $out/mode$mode.png"
      mode=$((mode + 1))
    done
    echo 'set "dr. model" 18'
    echo 'button "Rm red ver"'
    echo "frames 2"
    echo 'button "Rm unu ver"'
    echo 'button "do displ."'
    echo "frames 2"
    echo "view $out/displ.png"
    echo 'set "Ma Coll Ed" 1'
    echo "frames 2"
    echo 'set "Srch Chunk" 1'
    echo "frames 2"
    echo "shot $out/analysis.png"
    echo "stats"
    echo 'set "Ma Coll Ed" 0'
    echo 'set "Srch Chunk" 0'
    echo 'button "do triang."'
    echo "frames 2"
    echo 'button "Sm ins edg"'
    echo "frames 2"
    echo "stats"
    echo "shot $out/triang.png"
    echo 'button "save obj."'
    echo "frames 1"
    echo "stats"
  }
}

for program in taminel taminel-sse3 taminel-avx2; do
  [ -x "$BUILD/$program" ] || continue
  [ "$program" != taminel-avx2 ] || grep -qw avx2 /proc/cpuinfo || continue
  for sample in torus sphere; do
    dir="$WORK/$program/$sample"
    mkdir -p "$dir"
    write_script "$dir" > "$dir/run.script"
    (cd "$dir" && "$BUILD/$program" --headless --screen 1024x700 --script run.script "$ROOT/samples/$sample.3ds" \
       > stdout.txt 2> stderr.txt) || echo "$program $sample: exit $?"
    (cd "$dir" && sha256sum *.png object.asc object.3ds stdout.txt | sed "s|^|$program $sample |")
  done
done
