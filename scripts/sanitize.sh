#!/usr/bin/env bash
# Builds the programs and tests with sanitizers and runs the tests.
#
#   scripts/sanitize.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer,
#                              the whole test suite (build-asan/)
#   scripts/sanitize.sh tsan   ThreadSanitizer, the rendering and worker
#                              tests (build-tsan/)
#
# Any sanitizer report fails the run: undefined behaviour stops the program
# like a memory error does. The build directory can be moved with BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

MODE="${1:-}"
JOBS="$(nproc)"
case "$MODE" in
  asan)
    BUILD_DIR="${BUILD_DIR:-build-asan}"
    SANITIZE="address,undefined"
    TEST_FILTER=()
    export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
    ;;
  tsan)
    BUILD_DIR="${BUILD_DIR:-build-tsan}"
    SANITIZE="thread"
    TEST_FILTER=(-R 'Raster|Render|Frame|BandStrips|Normals|EdgeList|Worker|TwoBuilds|Startup|Lines|Phong|Transparency|Fur|LongWork' -E 'FaceRemoval')
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
    ;;
  *)
    echo "usage: $0 asan|tsan" >&2
    exit 2
    ;;
esac

start=$(date +%s)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMINEL_SANITIZE="$SANITIZE" -DTAMINEL_BENCH=OFF -DTAMINEL_WERROR=ON >/dev/null
ninja -C "$BUILD_DIR"
built=$(date +%s)
# Sanitized code runs several times slower: allow each test more time.
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 1800 "${TEST_FILTER[@]}" || status=$?
done_at=$(date +%s)
echo "sanitize $MODE: build $((built - start)) s, tests $((done_at - built)) s"
exit $status
