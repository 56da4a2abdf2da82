#!/usr/bin/env bash
# folianth-cli against its peers on three jobs, each in alternating rounds with the medians
# of the wall times and their ratios:
#  - merging JPEGs at picture size, against `cat` of the same files (the I/O limit), `cat`
#    then `sync` of its file (the same durability as ours, which flushes before the rename)
#    and img2pdf;
#  - merging photos of 4000 x 3000 on A4, against ImageMagick given the box as the size
#    hint (libjpeg then decodes at 1/4, as ours does):
#      convert \( -define jpeg:size=842x595 photo.jpg -resize 842x595 \) ... -quality 80 OUT
#    Debian's ImageMagick policy forbids writing PDF, so OUT is one JPEG a page: all of
#    the work but the few milliseconds of wrapping the JPEGs in a PDF;
#  - start-up: one small picture, against img2pdf.
# The pictures are make_corpus's (deterministic); the corpus is kept between runs.
#   bench/bench_pictures.sh [ROUNDS] [PICTURES] [PHOTOS]   (defaults 7, 65, 15)
# BENCH_CLI=PROGRAM runs another build of folianth-cli (an earlier one, to compare), without
# building (the corpus must then exist); BENCH_ONLY=picture, a4 or start-up runs one job.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
count=${2:-65}
photos=${3:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -n "${BENCH_CLI:-}" ] || cmake --build build --target folianth-cli make_corpus >/dev/null
cli=${BENCH_CLI:-build/cli/folianth-cli}
corpus=${BENCH_CORPUS:-/tmp/folianth-corpus-$count}
if [ ! -f "$corpus/.complete" ]; then
  mkdir -p "$corpus"
  build/bench/make_corpus "$corpus" "$count"
  touch "$corpus/.complete"
fi
small=/tmp/folianth-corpus-small
if [ ! -f "$small/.complete" ]; then
  mkdir -p "$small"
  build/bench/make_corpus "$small" 1 800 600
  touch "$small/.complete"
fi
pictures=("$corpus"/*.jpg)
mapfile -t photo_list < <(ls "$corpus"/photo-*.jpg | head -n "$photos")
one=$(ls "$small"/*.jpg | head -1)
echo "$(nproc) cores, $rounds alternating rounds, medians"

seconds() { # command...: "wall cpu" seconds of one run (cpu: user + system)
  local out
  out=$(
    TIMEFORMAT='%3R %3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1
  ) || { echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME... : runs the functions run_NAME in rotating order, prints the medians of the
# wall and CPU times and, for each other, the first's time over its time (below 1: the first
# is faster). The machine may be shared: the wall ratio is the goal, the CPU ratio shows
# what the load did to it.
compare() {
  local names=("$@") n=${#names[@]}
  for name in "${names[@]}"; do : >"$work/t-$name"; done
  for ((r = 0; r < rounds; ++r)); do
    for ((i = 0; i < n; ++i)); do
      local name=${names[$(((i + r) % n))]}
      "run_$name" >>"$work/t-$name"
    done
  done
  local wall0 cpu0
  wall0=$(cut -d' ' -f1 "$work/t-${names[0]}" | median)
  cpu0=$(cut -d' ' -f2 "$work/t-${names[0]}" | median)
  for name in "${names[@]}"; do
    awk -v n="$name" -v w="$(cut -d' ' -f1 "$work/t-$name" | median)" \
      -v c="$(cut -d' ' -f2 "$work/t-$name" | median)" -v w0="$wall0" -v c0="$cpu0" -v n0="${names[0]}" \
      'BEGIN { printf "  %-14s %8.3f s wall %8.3f s cpu", n, w, c
               if (n != n0) printf "   %s / %s: %.2f wall, %.2f cpu", n0, n, w0 / w, c0 / c
               printf "\n" }'
  done
}

wanted() { [ -z "${BENCH_ONLY:-}" ] || [ "$BENCH_ONLY" = "$1" ]; }

run_ours_picture() { seconds "$cli" -q -p picture -o "$work/p.pdf" "${pictures[@]}"; }
run_cat() { seconds sh -c 'cat "$@" > "$0"' "$work/cat.bin" "${pictures[@]}"; }
# Ours flushes its file to the disk before it takes its name (a crash never leaves a
# truncated PDF); `cat` with `sync FILE` does the same work.
run_cat_sync() { seconds sh -c 'cat "$@" > "$0" && sync "$0"' "$work/cat-sync.bin" "${pictures[@]}"; }
run_img2pdf() { seconds img2pdf -o "$work/i.pdf" "${pictures[@]}"; }
if wanted picture; then
  echo "merged at picture size: ${#pictures[@]} JPEGs, $(du -sh "$corpus" | cut -f1)"
  compare ours_picture cat cat_sync img2pdf
  qpdf --check "$work/p.pdf" >/dev/null
fi

run_ours_a4() { seconds "$cli" -q -p a4 -o "$work/a4.pdf" "${photo_list[@]}"; }
run_imagemagick() {
  local args=()
  for p in "${photo_list[@]}"; do args+=("(" -define jpeg:size=842x595 "$p" -resize 842x595 ")"); done
  seconds convert "${args[@]}" -quality 80 "$work/im-%02d.jpg"
}
if wanted a4; then
  echo "merged on A4: ${#photo_list[@]} photos of 4000 x 3000"
  compare ours_a4 imagemagick
  qpdf --check "$work/a4.pdf" >/dev/null
fi

run_ours_one() { seconds "$cli" -q -p picture -o "$work/one.pdf" "$one"; }
run_img2pdf_one() { seconds img2pdf -o "$work/one-i.pdf" "$one"; }
if wanted start-up; then
  echo "start-up: one 800 x 600 JPEG"
  compare ours_one img2pdf_one
  qpdf --check "$work/one.pdf" >/dev/null
fi
