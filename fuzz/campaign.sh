#!/usr/bin/env bash
# A fuzzing campaign, not part of CI: every libFuzzer target runs for SECONDS (default 600)
# on its committed seeds and regression inputs, growing a corpus of its own in
# build-campaign/campaign/NAME. At the end each target's executions, executions a second,
# coverage, new corpus entries and crashes are listed; crash inputs are kept in
# build-campaign/campaign/NAME-crashes/ for a regression fixture (fuzz/regressions/CORPUS).
#
#   fuzz/campaign.sh [SECONDS] [TARGET ...]
#
# With RUNS set (e.g. RUNS=1000000), a target also stops after that many executions, so
# that fast targets leave the time to slow ones.
#
# The campaign has a build of its own: ASan + UBSan like CI's fuzz build, but optimised
# (-O1, assertions kept), which runs the targets several times faster than a Debug build.
#
# Grown corpora are minimised with `-merge=1` before they are proposed for committing;
# -use_counters=0 keeps only the inputs that reach new edges.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
build=build-campaign
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
if [ ! -f "$build/build.ninja" ]; then
  flags="-O1 -gline-tables-only"
  launcher=()
  command -v ccache >/dev/null &&
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DFOLIANTH_SANITIZE=ON -DFOLIANTH_FUZZ=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
mkdir -p "$build/campaign"
printf '%-22s %12s %8s %8s %8s %8s\n' target executions exec/s cov new crashes
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  # The corpus folder names of the CMake registration (fuzz_jpeg_header uses "jpeg").
  corpus=$(sed -n "s/^folianth_fuzz($target \([a-z_]*\)).*/\1/p" fuzz/CMakeLists.txt)
  corpus=${corpus:-$name}
  # Grown by target, not by corpus: two targets may start from the same seeds.
  grown="$build/campaign/$name"
  crashes="$build/campaign/$name-crashes"
  mkdir -p "$grown" "$crashes"
  before=$(find "$grown" -type f | wc -l)
  inputs=("fuzz/corpus/$corpus")
  [ -d "fuzz/regressions/$corpus" ] && inputs+=("fuzz/regressions/$corpus")
  log="$build/campaign/$target.log"
  "$build/fuzz/$target" -max_total_time="$seconds" ${RUNS:+-runs="$RUNS"} \
    -rss_limit_mb=2048 -timeout=60 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$grown" "${inputs[@]}" >"$log" 2>&1 || true
  final() { sed -n "s/^stat::$1: *//p" "$log" | tail -n1; }
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | awk '{print $2}')
  after=$(find "$grown" -type f | wc -l)
  # Slow units are left out: on a loaded machine a scheduling stall makes them.
  found=$(find "$crashes" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  printf '%-22s %12s %8s %8s %8s %8s\n' "$target" "$(final number_of_executed_units)" \
    "$(final average_exec_per_sec)" "${cov:-?}" "$((after - before))" "$found"
done
echo "minimise a grown corpus before committing it, e.g.:"
echo "  $build/fuzz/fuzz_bmp -merge=1 -use_counters=0 fuzz/corpus/bmp $build/campaign/bmp"
