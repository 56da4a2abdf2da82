#!/usr/bin/env bash
# Peak memory of folianth-cli as a batch grows: COUNT and four times COUNT small pictures
# (320 x 240 JPEGs by make_corpus), merged on A4, merged at picture size and separate on
# A4. Prints each run's peak RSS and the growth per page from the smaller batch to the
# larger; exits 1 when a run grows by more than LIMIT_KB a page (default 8).
#   bench/bench_memory.sh [COUNT]      (default 1000; build/ must be built)
# On A4 every page carries its picture re-encoded (about 45 KB), and the images beyond
# 16 MiB wait in a temporary file: COUNT is best past that budget (a thousand pages hold
# about 45 MB of images), so that the growth is what each page costs beyond its image.
# What a page legitimately keeps until the end (its content, page, image and annotation
# objects, its bookmark, its cross-reference entry) is a few kilobytes at most.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
limit_kb=${LIMIT_KB:-8}
cli=build/cli/folianth-cli
corpus=${BENCH_CORPUS:-/tmp/folianth-small-$((count * 4))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build build --target folianth-cli make_corpus >/dev/null
if [ ! -f "$corpus/.complete" ]; then
  mkdir -p "$corpus"
  build/bench/make_corpus "$corpus" $((count * 4)) 320 240
  touch "$corpus/.complete"
fi
mapfile -t pictures < <(find "$corpus" -name '*.jpg' | sort)

peak_kb() { # COMMAND... : the peak RSS in KB
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
  cat "$work/time"
}

failed=0
printf '%-28s %10s %10s %14s\n' run "$count" "$((count * 4))" "growth/page"
for mode in "merged a4" "merged picture" "separate a4"; do
  read -r layout paper <<<"$mode"
  kbs=()
  for n in "$count" $((count * 4)); do
    out=$work/out.pdf
    [ "$layout" = separate ] && out=$work/out
    args=(-q -p "$paper" -o "$out")
    [ "$layout" = separate ] && args+=(-s)
    kbs+=("$(peak_kb "$cli" "${args[@]}" "${pictures[@]:0:n}")")
    rm -rf "$out"
  done
  per_page=$(((kbs[1] - kbs[0]) * 1024 / (count * 3)))
  printf '%-28s %7d MB %7d MB %8d bytes\n' "$mode" $((kbs[0] / 1024)) $((kbs[1] / 1024)) "$per_page"
  if [ "$per_page" -gt $((limit_kb * 1024)) ]; then
    echo "  more than $limit_kb KB a page: something is kept per page" >&2
    failed=1
  fi
done
exit "$failed"
