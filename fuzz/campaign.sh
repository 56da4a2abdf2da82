#!/usr/bin/env bash
# A fuzzing campaign, not part of CI: every libFuzzer target of the sanitizer build runs
# for SECONDS (default 600) on its committed seeds and regression inputs, growing a corpus
# of its own in build-fuzz/campaign/NAME. At the end each target's executions, coverage,
# new corpus entries and crashes are listed; crash inputs are kept in
# build-fuzz/campaign/NAME-crashes/ for a regression fixture (fuzz/regressions/NAME).
#
#   fuzz/campaign.sh [SECONDS] [TARGET ...]
#
# With RUNS set (e.g. RUNS=1000000), a target also stops after that many executions, so
# that fast targets leave the time to slow ones.
#
# Grown corpora are minimised with `-merge=1` before they are proposed for committing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
build=build-fuzz
if [ ! -d "$build" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DFOLIANTH_SANITIZE=ON -DFOLIANTH_FUZZ=ON >/dev/null
fi
cmake --build "$build" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
mkdir -p "$build/campaign"
printf '%-18s %12s %8s %8s %8s\n' target executions cov new crashes
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  # The corpus folder names of the CMake registration (fuzz_jpeg_header uses "jpeg").
  corpus=$(sed -n "s/^folianth_fuzz($target \([a-z_]*\)).*/\1/p" fuzz/CMakeLists.txt)
  corpus=${corpus:-$name}
  grown="$build/campaign/$corpus"
  crashes="$build/campaign/$corpus-crashes"
  mkdir -p "$grown" "$crashes"
  before=$(find "$grown" -type f | wc -l)
  inputs=("fuzz/corpus/$corpus")
  [ -d "fuzz/regressions/$corpus" ] && inputs+=("fuzz/regressions/$corpus")
  log="$build/campaign/$target.log"
  "$build/fuzz/$target" -max_total_time="$seconds" ${RUNS:+-runs="$RUNS"} \
    -rss_limit_mb=2048 -timeout=60 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$grown" "${inputs[@]}" >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | awk '{print $2}')
  after=$(find "$grown" -type f | wc -l)
  found=$(find "$crashes" -type f | wc -l)
  printf '%-18s %12s %8s %8s %8s\n' "$target" "${runs:-?}" "${cov:-?}" "$((after - before))" "$found"
done
echo "minimise a grown corpus before committing it, e.g.:"
echo "  $build/fuzz/fuzz_bmp -merge=1 fuzz/corpus/bmp $build/campaign/bmp"
