#!/usr/bin/env bash
# folianth-cli side by side with img2pdf on the picture kinds people scan and screenshot:
#   - a folder of PNG screenshots (RGB, 1920 x 1080: windows, text, a photo inset),
#   - a folder of multi-page bilevel TIFF scans (A4 at 300 dpi, Group 4, 4 pages each),
# both merged at picture size. Prints the best of three wall times, the ratio (goal: at
# least 5x faster) and the output sizes (for the scans neither program should code the
# pages again, so ours should be the same size or smaller).
#   bench/bench_kinds.sh [SCREENSHOTS] [SCANS]   (defaults 20 and 10; build/ must be built)
# The corpus is made once by ImageMagick and libtiff's tiffcp, deterministically.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-20}
scans=${2:-10}
cli=build/cli/folianth-cli
corpus=${BENCH_CORPUS:-/tmp/folianth-kinds-$shots-$scans}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build build --target folianth-cli >/dev/null
if [ ! -f "$corpus/.complete" ]; then
  mkdir -p "$corpus/png" "$corpus/tif"
  for i in $(seq 1 "$shots"); do
    # A desktop: a title bar, lines of "text", a gradient panel and a noisy photo inset.
    lines=()
    for y in $(seq 80 22 1000); do
      lines+=(-draw "rectangle $((100 + (i * 37 + y) % 200)),$y $((900 + (y * 13 + i) % 700)),$((y + 10))")
    done
    convert -size 1920x1080 xc:'#f0f0f0' -fill '#3060a0' -draw 'rectangle 0,0 1919,40' \
      -fill '#202020' "${lines[@]}" \
      \( -size 600x400 gradient:'#ffd080-#4080ff' \) -geometry +1250+120 -composite \
      \( -size 400x300 xc: -seed "$i" +noise Random -blur 0x3 \) -geometry +1300+600 -composite \
      -depth 8 -define png:color-type=2 "$corpus/png/shot-$(printf %03d "$i").png"
  done
  for i in $(seq 1 "$scans"); do
    pages=()
    for p in 1 2 3 4; do
      bars=()
      for y in $(seq 300 60 3200); do
        bars+=(-draw "rectangle $((200 + (i * 31 + p * 17 + y) % 150)),$y $((1800 + (y * 7 + p) % 500)),$((y + 30))")
      done
      convert -size 2480x3508 xc:white -fill black "${bars[@]}" \
        -monochrome -units PixelsPerInch -density 300 -compress Group4 "$work/p$p.tif"
      pages+=("$work/p$p.tif")
    done
    tiffcp "${pages[@]}" "$corpus/tif/scan-$(printf %03d "$i").tif"
  done
  touch "$corpus/.complete"
fi
pngs=("$corpus"/png/*.png)
tifs=("$corpus"/tif/*.tif)
echo "corpus: ${#pngs[@]} PNG screenshots ($(du -sh "$corpus/png" | cut -f1)), ${#tifs[@]} TIFF scans" \
  "of 4 pages ($(du -sh "$corpus/tif" | cut -f1)); $(nproc) cores"

measure() { # best WALL seconds over three runs of a command
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1
    read -r secs < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
  done
  echo "$best"
}

compare() { # title, then the file lists' glob name
  local title=$1; shift
  local ours theirs
  ours=$(measure "$cli" -q -p picture -o "$work/ours.pdf" "$@")
  theirs=$(measure img2pdf -o "$work/img2pdf.pdf" "$@")
  local os is
  os=$(stat -c %s "$work/ours.pdf")
  is=$(stat -c %s "$work/img2pdf.pdf")
  echo "$title:"
  awk -v o="$ours" -v t="$theirs" -v os="$os" -v is="$is" 'BEGIN{
    printf "  folianth-cli -p picture %7.2f s  %9d bytes\n", o, os
    printf "  img2pdf                 %7.2f s  %9d bytes\n", t, is
    printf "  folianth-cli is %.1fx faster (goal 5x); output %.3f of img2pdf'"'"'s\n", t / o, os / is }'
  qpdf --check "$work/ours.pdf" >/dev/null || echo "  qpdf --check FAILED on our output"
  echo "  pages: ours $(pdfinfo "$work/ours.pdf" | awk '/^Pages/{print $2}')," \
    "img2pdf $(pdfinfo "$work/img2pdf.pdf" | awk '/^Pages/{print $2}')"
}

compare "PNG screenshots merged at picture size" "${pngs[@]}"
compare "multi-page bilevel TIFF scans merged at picture size" "${tifs[@]}"
