#!/usr/bin/env bash
# The library against libharu on one workload, written once against each API
# (bench_library.cpp, bench_library_haru.c, both drawing what library_workload.h states):
# 1000 A4 pages, each with 40 text lines "Line n of page p" in Helvetica 10 pt, 100 line
# segments, 10 filled rectangles in colours from a linear congruential generator and one
# shared 800 x 600 JPEG (made by make_corpus) shown at 50,50 sized 400 x 300 points.
# Plain and with Flate content streams, with glibc's default heap trimming and with it
# turned off for both programs. The two programs run in alternating rounds; the medians of
# the wall and CPU (user + system) times and libharu's time over ours are printed.
#   bench/bench_library.sh [ROUNDS]       (default 9; needs libhpdf-dev and a build/)
# BENCH_OURS=PROGRAM runs another build of our side (an earlier one, to compare), without
# building; BENCH_HARU and BENCH_PICTURE likewise name libharu's program and the JPEG.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -n "${BENCH_OURS:-}" ] || cmake --build build --target bench_library bench_library_haru make_corpus >/dev/null
ours=${BENCH_OURS:-build/bench/bench_library}
haru=${BENCH_HARU:-build/bench/bench_library_haru}
picture=${BENCH_PICTURE:-}
if [ -z "$picture" ]; then
  build/bench/make_corpus "$work" 1 800 600 >/dev/null
  picture=$(ls "$work"/*.jpg | head -1)
fi

trim_off="glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456"

# One run: prints "wall cpu" in seconds.
run() { # env-value program mode
  local tunables=$1 program=$2 mode=$3 out
  out=$(
    TIMEFORMAT='%3R %3U %3S'
    { time env ${tunables:+GLIBC_TUNABLES=$tunables} "$program" "$picture" "$work/out.pdf" \
        "$mode" >/dev/null; } 2>&1
  )
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

check() { # program mode
  "$1" "$picture" "$work/check.pdf" "$2" >/dev/null
  qpdf --check "$work/check.pdf" >/dev/null 2>&1 || { echo "qpdf rejects the output of $1 $2" >&2; exit 1; }
  echo "$(stat -c %s "$work/check.pdf")"
}

echo "workload: 1000 pages, $(nproc) cores, $rounds alternating rounds, medians (seconds)"
printf "  %-22s %9s %9s %9s %9s %12s %12s\n" "" "ours" "libharu" "ours cpu" "haru cpu" "wall ratio" "cpu ratio"
for tunables in "" "$trim_off"; do
  for mode in plain flate; do
    our_size=$(check "$ours" "$mode")
    haru_size=$(check "$haru" "$mode")
    : >"$work/ours" && : >"$work/haru"
    for ((r = 0; r < rounds; ++r)); do
      if ((r % 2)); then
        run "$tunables" "$haru" "$mode" >>"$work/haru"
        run "$tunables" "$ours" "$mode" >>"$work/ours"
      else
        run "$tunables" "$ours" "$mode" >>"$work/ours"
        run "$tunables" "$haru" "$mode" >>"$work/haru"
      fi
    done
    ow=$(cut -d' ' -f1 "$work/ours" | median); oc=$(cut -d' ' -f2 "$work/ours" | median)
    hw=$(cut -d' ' -f1 "$work/haru" | median); hc=$(cut -d' ' -f2 "$work/haru" | median)
    label="$mode$([ -n "$tunables" ] && echo ", trim off" || true)"
    awk -v l="$label" -v ow="$ow" -v hw="$hw" -v oc="$oc" -v hc="$hc" 'BEGIN {
      printf "  %-22s %9.3f %9.3f %9.3f %9.3f %11.2fx %11.2fx\n", l, ow, hw, oc, hc, hw / ow, hc / oc }'
    echo "    file sizes: ours $our_size bytes, libharu $haru_size bytes"
  done
done
echo "(ratio: libharu's time over ours; above 1 means ours is faster)"
