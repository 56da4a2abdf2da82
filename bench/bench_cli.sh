#!/usr/bin/env bash
# folianth-cli side by side with img2pdf, ImageMagick and `cat` (the I/O limit) on a
# deterministic picture corpus (photo-like and scan-like JPEGs of 4000 x 3000 made by
# make_corpus). Prints the best of three wall times, the ratios and the peak memory.
#   bench/bench_cli.sh [COUNT]        (COUNT pictures, default 60; build/ must be built)
# ImageMagick cannot write PDF under Debian's security policy, so it is timed producing
# the A4-sized JPEGs (mogrify, one picture at a time), which is all of its work but the
# few milliseconds of wrapping them.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-60}
cli=build/cli/folianth-cli
corpus=${BENCH_CORPUS:-/tmp/folianth-corpus-$count}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build build --target folianth-cli make_corpus >/dev/null
if [ ! -f "$corpus/.complete" ]; then
  mkdir -p "$corpus"
  build/bench/make_corpus "$corpus" "$count"
  touch "$corpus/.complete"
fi
pictures=("$corpus"/*.jpg)
echo "corpus: ${#pictures[@]} pictures, $(du -sh "$corpus" | cut -f1) in $corpus; $(nproc) cores"

# best WALL seconds and peak RSS (MB) over three runs of a command
measure() {
  local best="" rss=0
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r secs kb < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  echo "$best $((rss / 1024))"
}

report() { # name seconds rss reference-seconds reference-name
  awk -v n="$1" -v s="$2" -v m="$3" -v r="$4" -v rn="$5" \
    'BEGIN{ printf "  %-38s %7.2f s  %5d MB  %6.1fx %s\n", n, s, m, s / r, rn }'
}

read -r cat_s cat_m < <(measure sh -c 'cat "$@" > "$0"' "$work/cat.bin" "${pictures[@]}")
read -r our_p our_pm < <(measure "$cli" -q -p picture -o "$work/p.pdf" "${pictures[@]}")
read -r i2p i2pm < <(measure img2pdf -o "$work/i.pdf" "${pictures[@]}")
read -r i2pi i2pim < <(measure img2pdf --engine internal -o "$work/ii.pdf" "${pictures[@]}")
read -r our_a4 our_a4m < <(measure "$cli" -q -p a4 -o "$work/a4.pdf" "${pictures[@]}")
mkdir -p "$work/im"
read -r im im_m < <(measure /usr/bin/mogrify -path "$work/im" -define jpeg:size=1684x1684 \
  -resize 842x842 -quality 85 "${pictures[@]}")

echo "merged at picture size:"
report "cat (I/O limit)" "$cat_s" "$cat_m" "$cat_s" "cat"
report "folianth-cli -p picture" "$our_p" "$our_pm" "$cat_s" "cat"
report "img2pdf" "$i2p" "$i2pm" "$cat_s" "cat"
report "img2pdf --engine internal" "$i2pi" "$i2pim" "$cat_s" "cat"
awk -v a="$i2p" -v b="$i2pi" -v o="$our_p" \
  'BEGIN{ printf "  folianth-cli is %.1fx faster than img2pdf, %.1fx than its internal engine\n", a / o, b / o }'
echo "merged on A4:"
report "folianth-cli -p a4" "$our_a4" "$our_a4m" "$our_a4" "folianth-cli"
report "ImageMagick mogrify (jpeg:size)" "$im" "$im_m" "$our_a4" "folianth-cli"

# Peak memory while merging about 2 GB of JPEGs: the corpus listed eight times.
big=()
for _ in 1 2 3 4 5 6 7 8; do big+=("${pictures[@]}"); done
/usr/bin/time -f "%e %M" -o "$work/time" "$cli" -q -p picture -o "$work/big.pdf" "${big[@]}"
read -r big_s big_kb < "$work/time"
echo "merged at picture size, ${#big[@]} pictures ($(du -b "$work/big.pdf" | cut -f1 | awk '{printf "%.1f GB", $1/1e9}')):" \
  "$big_s s, peak memory $((big_kb / 1024)) MB"
