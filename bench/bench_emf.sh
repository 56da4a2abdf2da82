#!/usr/bin/env bash
# Our metafile converter against Inkscape on one large metafile (about half a million
# records of paths, shapes, polylines, curves, clips, saved states, pens and brushes,
# recorded by bench_emf). Runs the in-process benchmark (records per second, memory the
# conversion adds), then times whole processes on the same file: emf2pdf (best of three)
# and `inkscape big.emf --export-type=pdf` (once: it takes about a minute), and prints the
# ratio (goal: ours at least 20 times faster) and the peak memory against the file's size.
#   bench/bench_emf.sh [BUILD]     (BUILD: a configured build folder, default build)
# Inkscape is not a dependency of the project: without it that part is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bench_emf emf2pdf >/dev/null
big=$work/big.emf
"$build/bench/bench_emf" --write-emf="$big"
bytes=$(stat -c %s "$big")
mb() { awk -v b="$1" 'BEGIN{ printf "%.1f MB", b / 1e6 }'; }
echo "metafile: $(mb "$bytes") ($bytes bytes); $(nproc) cores"

echo "in-process (bench_emf):"
"$build/bench/bench_emf" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  | sed -n '/^Benchmark\|^---\|^ConvertBigMetafile/p'

# Seconds of wall time and peak resident set (KiB) of one run, from /usr/bin/time -v.
run() {
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>&1 || {
    echo "failed: $*" >&2
    cat "$work/out" >&2
    exit 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
                                          for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              END { print s, kb }' "$work/time"
}

best=""
rss=0
for _ in 1 2 3; do
  read -r secs kb < <(run "$build/tools/emf2pdf" -v "$big" "$work/ours.pdf")
  if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
  [ "$kb" -gt "$rss" ] && rss=$kb
done
records=$(grep -o '[0-9]* records' "$work/out" || echo "? records")
echo "whole process, $records:"
awk -v s="$best" -v kb="$rss" -v b="$bytes" 'BEGIN{
  printf "  %-34s %8.2f s  peak %6.0f MB (%.1f x the file)\n", "emf2pdf (best of 3)", s, kb / 1024, kb * 1024 / b }'

if command -v inkscape >/dev/null; then
  (cd "$work" && run inkscape big.emf --export-type=pdf) > "$work/ink"
  read -r ink ink_kb < "$work/ink"
  awk -v s="$ink" -v kb="$ink_kb" -v b="$bytes" -v o="$best" 'BEGIN{
    printf "  %-34s %8.2f s  peak %6.0f MB (%.1f x the file)\n", "inkscape --export-type=pdf", s, kb / 1024, kb * 1024 / b
    r = s / o
    printf "  emf2pdf is %.1fx faster than Inkscape (goal: 20x) %s\n", r, (r >= 20 ? "met" : "NOT met") }'
else
  echo "  inkscape: not installed, skipped"
fi
