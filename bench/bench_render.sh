#!/usr/bin/env bash
# Our page rasteriser against pdftoppm on one A4 page holding the large metafile of the EMF
# benchmark (bench/bench_emf.sh), both at 150 dpi, in alternating rounds: medians, the
# ratio (goal: ours not slower) and how far the two renderings are apart.
#   bench/bench_render.sh [BUILD] [ROUNDS]   (BUILD: a configured build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bench_emf bench_render >/dev/null
"$build/bench/bench_emf" --write-emf="$work/big.emf"
echo "metafile: $(stat -c %s "$work/big.emf") bytes; $(nproc) cores"
"$build/bench/bench_render" "$work/big.emf" "$work" "$rounds"
