#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample pictures with
# folianth-cli: merged on A4 sheets (out/samples-a4.pdf) and merged at picture size
# (out/samples.pdf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target folianth-cli
mkdir -p out
build/cli/folianth-cli -o out/samples-a4.pdf samples/pictures/*
build/cli/folianth-cli -p picture -o out/samples.pdf samples/pictures/*
echo "written: out/samples-a4.pdf out/samples.pdf"
