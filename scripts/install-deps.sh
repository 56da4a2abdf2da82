#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Folianth need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # libraries
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libturbojpeg0-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libcairo2-dev
  # the picture kinds beyond JPEG and BMP, and EXIF metadata
  libpng-dev libtiff-dev libgif-dev libwebp-dev libheif-dev libexif-dev
  # benchmarks
  libhpdf-dev img2pdf imagemagick time
  # TrueType faces the font tests use, and the font oracle
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-wqy-microhei fonts-arphic-uming
  python3-fonttools
  # the manual page of folianth-cli, made from its --help
  help2man bash-completion
  # AFM metrics of the standard 14 fonts, read by tools/gen_standard_widths.py
  fonts-urw-base35
  # oracles used by the tests and benchmarks
  qpdf poppler-utils libtiff-tools libjpeg-turbo-progs bsdutils
  # makers of the picture-kind fixtures (tools/make-picture-kind-fixtures.sh)
  webp libheif-examples libimage-exiftool-perl
  # the desktop program, its tests and screenshots
  qt6-base-dev libqt6opengl6-dev freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 xvfb xauth
  # its translations: lrelease at build time, and Qt's own dialogs in the user's language
  qt6-l10n-tools qt6-translations-l10n
  # fuzzing and the sanitizer build; llvm-14 brings the symbolizer that the leak checker
  # needs to match its suppressions
  clang libclang-rt-14-dev llvm-14
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
# sudo starts commands with a clean environment: the frontend setting is handed to apt-get
# through env so that no question stops the install. apt's own output stays visible, so
# that a missing package or a broken mirror is seen where it happens.
RUN=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: run as root or install sudo; missing: ${missing[*]}" >&2
    exit 1
  fi
  RUN=(sudo "${RUN[@]}")
fi
"${RUN[@]}" apt-get update -q
"${RUN[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
