#!/usr/bin/env bash
# A folder of 100 metafiles converted on A4 by folianth-cli, side by side with Inkscape
# (or, without it, LibreOffice's `soffice --convert-to pdf`) converting the same files to
# PDF in one process. The folder is made at run time from copies of the EMF and WMF
# fixtures (tests/fixtures/metafiles), or of the shared corpus's files with --corpus.
# Prints the best of three wall times of ours, one run of theirs, and the ratio
# (goal: ours at least 20 times faster).
#   bench/bench_metafiles_a4.sh [--corpus] [raster|vector ...]   (default: vector raster)
# Neither Inkscape nor LibreOffice is a dependency of the project: without both, only our
# time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=tests/fixtures/metafiles
if [ "${1:-}" = --corpus ]; then
  source_dir=../shared/metafile-corpus/files
  shift
fi
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(vector raster)
cli=build/cli/folianth-cli
count=100
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build build --target folianth-cli >/dev/null
sources=()
for f in "$source_dir"/*; do
  case "${f,,}" in *.emf | *.wmf) sources+=("$f") ;; esac
done
[ ${#sources[@]} -gt 0 ] || { echo "no metafiles in $source_dir" >&2; exit 1; }
mkdir "$work/in"
for ((i = 0; i < count; ++i)); do
  f=${sources[i % ${#sources[@]}]}
  cp "$f" "$work/in/$(printf 'm%03d' "$i").${f##*.}"
done
echo "folder: $count metafiles from ${#sources[@]} files of $source_dir, $(du -sh "$work/in" | cut -f1); $(nproc) cores"

# WALL seconds of one run, or "failed".
seconds() {
  if /usr/bin/time -f "%e" -o "$work/time" "$@" >"$work/out" 2>&1; then
    cat "$work/time"
  else
    echo failed
  fi
}

declare -A ours
for mode in "${modes[@]}"; do
  best=""
  for _ in 1 2 3; do
    s=$(seconds "$cli" -q -p a4 --metafiles "$mode" -o "$work/ours.pdf" --folder "$work/in" \
      --types emf,wmf)
    if [ "$s" = failed ]; then best=failed; break; fi
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
  done
  ours[$mode]=$best
  if [ "$best" = failed ]; then
    printf '  %-52s failed: %s\n' "folianth-cli --metafiles $mode" "$(tail -1 "$work/out")"
  else
    printf '  %-52s %8.2f s (best of 3), %s pages\n' "folianth-cli -p a4 --metafiles $mode" \
      "$best" "$(pdfinfo "$work/ours.pdf" | awk '/^Pages:/ {print $2}')"
  fi
done

# Their side, on the same files: one process per file, as a user converts a folder with a
# shell loop, and (Inkscape only) one process given every file, which spares its start-up.
# WALL seconds of the command run once for each file of the folder, or "failed".
each() {
  local f start
  start=$(date +%s.%N)
  for f in "$work"/in/*; do
    "$@" "$f" >"$work/out" 2>&1 || { echo failed; return; }
  done
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN{ printf "%.2f\n", e - s }'
}
mkdir "$work/theirs"
declare -A theirs
if command -v inkscape >/dev/null; then
  theirs["inkscape --export-type=pdf, a process per file"]=$(cd "$work/theirs" &&
    each inkscape --export-type=pdf)
  rm -f "$work"/in/*.pdf
  theirs["inkscape --export-type=pdf, one process"]=$(cd "$work/theirs" &&
    seconds inkscape --export-type=pdf "$work"/in/*)
elif command -v soffice >/dev/null; then
  theirs["soffice --convert-to pdf, one process"]=$(seconds soffice --headless \
    -env:UserInstallation=file://"$work/profile" --convert-to pdf --outdir "$work/theirs" \
    "$work"/in/*)
else
  echo "  neither inkscape nor soffice is installed: no comparison"
  exit 0
fi
for name in "${!theirs[@]}"; do
  t=${theirs[$name]}
  printf '  %-52s %8s s\n' "$name" "$t"
  [ "$t" = failed ] && continue
  for mode in "${modes[@]}"; do
    [ "${ours[$mode]}" = failed ] && continue
    awk -v t="$t" -v o="${ours[$mode]}" -v m="$mode" 'BEGIN{
      r = t / o
      printf "    --metafiles %s: folianth-cli is %.1fx faster (goal: 20x) %s\n", m, r,
             (r >= 20 ? "met" : "NOT met") }'
  done
done
