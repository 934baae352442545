#!/usr/bin/env bash
# Large meshes: writes a 2,000,000-face 3DS file (several objects) and
# 1,000,000-face 3DS and ASC files with the program's own writers (the
# disabled LargeMeshes tests), then runs the program headless on them:
#   - each file loaded and drawn in every render mode but 20 and 22 (perf 3);
#   - the 1,000,000-face mesh merged onto itself (key M) and drawn the same way;
#   - every panel operation on the 1,000,000-face mesh, one run each.
# For each run it prints the wall time and the peak memory (maximum resident
# set size from /usr/bin/time -v), any message the program showed, and for
# the render runs the slowest mode's median frame time.
#
#   scripts/large_mesh_check.sh [BUILD_DIR]      (default: build)
#
# The files and every run's script, output and timing stay in
# $TAMINEL_LARGE_MESH_DIR (default: a new folder under /tmp).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=$build/taminel
out=${TAMINEL_LARGE_MESH_DIR:-$(mktemp -d /tmp/taminel-large-XXXXXX)}
mkdir -p "$out"
limit=${TAMINEL_LARGE_MESH_TIMEOUT:-900}  # seconds per run

if [ ! -x /usr/bin/time ]; then
  echo "needs /usr/bin/time (Debian package 'time')" >&2
  exit 1
fi
for f in "$program" "$build/taminel_tests"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

echo "writing the large files into $out"
TAMINEL_LARGE_MESH_DIR=$out "$build/taminel_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='LargeMeshes.*' | grep -E '^wrote|FAILED|PASSED' || exit 1
big3ds=$out/torus-2m.3ds
mid3ds=$out/torus-1m.3ds
midasc=$out/torus-1m.asc

seconds() {  # h:mm:ss.ss or m:ss.ss -> seconds
  awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"
}

cores=$(nproc)
echo "machine: $cores cores, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
printf '%-30s %9s %10s  %s\n' "run" "wall s" "peak MiB" "notes"

# run NAME MESHFILE SCRIPT: one headless run; prints its line of the table.
run() {
  local name=$1 mesh=$2 script=$3
  local base=$out/$name
  printf '%s' "$script" >"$base.script"
  (cd "$out" && timeout "$limit" /usr/bin/time -v -o "$base.time" "$program" --headless --screen 1366x768 \
    --script "$base.script" "$mesh" >"$base.out" 2>"$base.err")
  local rc=$?
  local wall rss notes
  wall=$(seconds "$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$base.time" 2>/dev/null)")
  rss=$(awk '/Maximum resident set size/ { printf "%.0f", $NF / 1024 }' "$base.time" 2>/dev/null)
  notes="exit=$rc"
  [ "$rc" -eq 124 ] && notes="TIMEOUT after ${limit}s"
  local stats
  stats=$(grep '^stats' "$base.out" | tail -1 | sed -E 's/stats (vertices=[0-9]+ faces=[0-9]+).*/\1/')
  [ -n "$stats" ] && notes="$notes $stats"
  if grep -q '^perf' "$base.out"; then
    notes="$notes slowest-mode-median=$(awk '/^perf/ { sub("ms_median=", "", $3); if ($3 > m) m = $3 } END { print m }' "$base.out")ms"
  fi
  local messages
  messages=$(grep '^message:' "$base.err" | sort | uniq -c | awk '{ $1 = $1 "x"; print }' | paste -sd';' -)
  [ -n "$messages" ] && notes="$notes [$messages]"
  printf '%-30s %9s %10s  %s\n' "$name" "$wall" "$rss" "$notes"
}

# Every render mode but 20 (depth peeling) and 22 (ray-casted shadows).
modes=""
for m in $(seq 0 21); do
  [ "$m" -eq 20 ] && continue
  modes+="set \"dr. model\" $m"$'\n'"perf 3"$'\n'
done

echo "--- loading and drawing"
# Load to the first frame alone, then the same with every mode drawn.
run load-only-3ds-2m "$big3ds" "frames 1"$'\n'"stats"$'\n'
run load-only-asc-1m "$midasc" "frames 1"$'\n'"stats"$'\n'
run load-only-merge-1m "$mid3ds" "key M"$'\n'"answer $mid3ds"$'\n'"frames 1"$'\n'"stats"$'\n'
run load-3ds-2m "$big3ds" "stats"$'\n'"$modes""stats"$'\n'
run load-asc-1m "$midasc" "stats"$'\n'"$modes""stats"$'\n'
run merge-onto-itself-1m "$mid3ds" "key M"$'\n'"answer $mid3ds"$'\n'"frames 1"$'\n'"stats"$'\n'"$modes""stats"$'\n'
# The per-mode figures of the three runs.
for name in load-3ds-2m load-asc-1m merge-onto-itself-1m; do
  echo "    $name per mode (ms median of 3 frames):" \
    "$(awk 'BEGIN { m = 0 } /^perf/ { sub("ms_median=", "", $3); printf "%s%d:%s", (n++ ? " " : ""), m, $3; m += (m == 19 ? 2 : 1) }' "$out/$name.out")"
done

echo "--- panel operations on 1,000,000 faces (each after loading; compare with the baseline)"
run baseline-load-1m "$mid3ds" "frames 1"$'\n'"stats"$'\n'
op() {  # NAME SCRIPT-LINES
  run "$1" "$mid3ds" "frames 1"$'\n'"$2"$'\n'"frames 1"$'\n'"stats"$'\n'
}
op zoom-in 'button "zoom in"'
op tex-mapp 'button "tex. mapp."'
op ran-light 'button "ran. light"'
op dr-model-1 'set "dr. model" 1'
op bumps 'button "bumps"'
op texture 'button "texture"'
op save-obj 'button "save obj."'
op do-displ 'button "do displ."'
op do-triang 'button "do triang."'
op cur-object-hrt-then-file 'set "cur object" 1'$'\n''frames 1'$'\n''set "cur object" 0'
op rand-shd 'button "rand. shd."'
op bezier-pot-then-off 'set "bezier sr." 1'$'\n''frames 1'$'\n''set "bezier sr." 0'
op rm-unu-ver 'button "Rm unu ver"'
op long-pipe-edit-calc-off 'set "Long pipe" 1'$'\n''frames 2'$'\n''set "Long pipe" 2'$'\n''frames 1'$'\n''set "Long pipe" 0'
op rm-red-ver 'button "Rm red ver"'
op rm-ins-fac 'button "Rm ins fac"'
op ma-coll-ed 'set "Ma Coll Ed" 1'
op srch-chunk 'set "Srch Chunk" 1'
op sm-ins-edg 'set "Ma Coll Ed" 1'$'\n''frames 1'$'\n''button "Sm ins edg"'
op clip-faces 'set "set t.area" 0'$'\n''frames 1'$'\n''button "Clip faces"'
op crop-front 'button "Crop front"'
op del-chunk-calc 'set "Srch Chunk" 1'$'\n''frames 1'$'\n''set "Del. chunk" 2'
op undo-after-displ 'button "do displ."'$'\n''frames 1'$'\n''key Ctrl+Z'
echo "files and logs: $out"
