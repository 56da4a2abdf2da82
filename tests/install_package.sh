#!/usr/bin/env bash
# Installs the library component of a build into a fresh prefix and builds the example
# program against it the ways another program would: through the CMake package (shared and
# static) and through pkg-config. Each program writes a PDF that qpdf must accept.
#   tests/install_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

cmake --install "$build" --component library --prefix "$prefix" >/dev/null
cmake -S "$source/examples" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
for program in hello_pdf hello_pdf_static; do
  "$scratch/build/$program" "$scratch/$program.pdf"
  qpdf --check "$scratch/$program.pdf" >/dev/null
done
# The shared program really uses the installed shared library.
ldd "$scratch/build/hello_pdf" | grep -q "$prefix/.*libfolianth_pdf.so"

pc_dir=$(dirname "$(find "$prefix" -name folianth-pdf.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs folianth-pdf)
# shellcheck disable=SC2086
c++ -std=c++20 "$source/examples/hello_pdf.cpp" -o "$scratch/hello_pkgconfig" $flags
LD_LIBRARY_PATH="$(dirname "$(find "$prefix" -name 'libfolianth_pdf.so' | head -1)")" \
  "$scratch/hello_pkgconfig" "$scratch/pkgconfig.pdf"
qpdf --check "$scratch/pkgconfig.pdf" >/dev/null
echo "installed library: CMake package (shared, static) and pkg-config builds pass"
