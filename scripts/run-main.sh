#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample pictures into a PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target folianth-sample
mkdir -p out
build/tools/folianth-sample out/samples.pdf samples/pictures/*
