#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) in build-fuzz/ and runs one of them, or all of them one after
# the other, for the given number of seconds each:
#
#   scripts/fuzz.sh fuzz_3ds|fuzz_asc|fuzz_raw|fuzz_script|fuzz_stl|fuzz_obj|fuzz_ply|fuzz_off|all SECONDS
#
# (the "fuzz_" may be left off). Each target starts from its seeds in
# fuzz/corpus/<target>/ (the 3DS target also from the assimp test models,
# when installed) and keeps what it finds in build-fuzz/corpus/<target>/, so
# a later run goes on from there; the seeds in the tree are never written.
# A crash leaves its input in build-fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

TARGET="${1:-}"
SECONDS_EACH="${2:-}"
if [ -z "$TARGET" ] || ! [[ "$SECONDS_EACH" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 fuzz_3ds|fuzz_asc|fuzz_raw|fuzz_script|fuzz_stl|fuzz_obj|fuzz_ply|fuzz_off|all SECONDS" >&2
  exit 2
fi
ALL=(fuzz_3ds fuzz_asc fuzz_raw fuzz_script fuzz_stl fuzz_obj fuzz_ply fuzz_off)
if [ "$TARGET" = all ]; then
  TARGETS=("${ALL[@]}")
else
  [[ "$TARGET" == fuzz_* ]] || TARGET="fuzz_$TARGET"
  [[ " ${ALL[*]} " == *" $TARGET "* ]] || { echo "unknown target $TARGET" >&2; exit 2; }
  TARGETS=("$TARGET")
fi

BUILD_DIR="${BUILD_DIR:-build-fuzz}"
CLANGXX="${CLANGXX:-clang++-14}"
CLANGC="${CLANGC:-clang-14}"
if ! command -v "$CLANGXX" >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-14
fi
# Only the first configure chooses the compiler. The build holds a lock, so
# several runs may be started side by side.
mkdir -p "$BUILD_DIR"
(
  flock 9
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER="$CLANGXX" -DCMAKE_C_COMPILER="$CLANGC" >/dev/null
  fi
  ninja -C "$BUILD_DIR" "${TARGETS[@]}"
) 9>"$BUILD_DIR/.build-lock"

mkdir -p "$BUILD_DIR/artifacts"
status=0
for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$t"
  mkdir -p "$work"
  seeds=("fuzz/corpus/$t")
  options=()
  case "$t" in
    fuzz_3ds)
      options+=(-max_len=16384 -dict=fuzz/3ds.dict)
      [ -d /usr/share/assimp/models/3DS ] && seeds+=(/usr/share/assimp/models/3DS)
      ;;
    fuzz_asc) options+=(-max_len=16384 -dict=fuzz/asc.dict) ;;
    fuzz_raw) options+=(-max_len=4096) ;;
    fuzz_script) options+=(-max_len=12288 -dict=fuzz/script.dict) ;;
    fuzz_stl | fuzz_obj | fuzz_ply | fuzz_off)
      options+=(-max_len=16384)
      folder=$(echo "${t#fuzz_}" | tr a-z A-Z)
      [ -d "/usr/share/assimp/models/$folder" ] && seeds+=("/usr/share/assimp/models/$folder")
      ;;
  esac
  echo "== $t for $SECONDS_EACH s"
  # close_fd_mask=2: the code's own messages on standard error are dropped;
  # the fuzzer's and the sanitizers' reports still show.
  if ! "$BUILD_DIR/$t" "${options[@]}" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
       -close_fd_mask=2 -artifact_prefix="$BUILD_DIR/artifacts/$t-" "$work" "${seeds[@]}"; then
    echo "== $t FAILED: see $BUILD_DIR/artifacts/" >&2
    status=1
  fi
  echo "== $t corpus: $(find "$work" -type f | wc -l) files, $(du -sk "$work" | cut -f1) KiB"
done
exit $status
