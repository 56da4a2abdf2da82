#!/usr/bin/env bash
# Run by hand: regenerates tests/fixtures/kinds/, small pictures of every kind the picture
# readers take, each made by a third-party tool (ImageMagick, libtiff's tiffcp, tiff2bw,
# cwebp, heif-enc, exiftool), so that the readers are checked against what real programs
# write, not against what our own writers think a file looks like. The files are committed.
#
# The source drawing is 64 x 48 pixels and deliberately asymmetric (a red block at the top
# left, a blue bar at the bottom, a green square right of centre), so that a turned or
# mirrored reading cannot pass for a correct one. Needs imagemagick, libtiff-tools, webp,
# libheif-examples and libimage-exiftool-perl (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/kinds
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

draw() { # extra convert options..., target
    convert -size 64x48 xc:white -fill '#d02020' -draw 'rectangle 2,2 21,15' \
        -fill '#2040c0' -draw 'rectangle 0,40 63,47' -fill '#20a040' -draw 'rectangle 38,18 51,31' \
        "$@"
}
draw -strip "$work/source.png"
# A scanned page: black text-like bars on white.
convert -size 200x120 xc:white -fill black -draw 'rectangle 10,10 150,18' \
    -draw 'rectangle 10,30 120,38' -draw 'rectangle 10,50 180,58' -draw 'circle 160,95 175,95' \
    -monochrome -strip "$work/page.png"

# PNG: every colour type, low and high bit depths, palette transparency, alpha, interlacing
# and a stated resolution.
convert "$work/source.png" -define png:color-type=2 -depth 8 "$out/rgb8.png"
convert "$work/source.png" -blur 0x2 -depth 16 -define png:color-type=2 "$out/rgb16.png"
convert "$work/source.png" -colorspace Gray -depth 8 -define png:color-type=0 "$out/gray8.png"
convert "$work/page.png" -define png:bit-depth=1 -define png:color-type=0 "$out/gray1.png"
convert "$work/source.png" -colors 8 -define png:color-type=3 -define png:bit-depth=4 "$out/palette4.png"
convert "$work/source.png" -transparent white "PNG8:$out/palette-trns.png"
convert "$work/source.png" -alpha set -channel A -fx 'i<32 ? 1 : 0.4' +channel \
    -define png:color-type=6 "$out/rgba.png"
convert "$work/source.png" -colorspace Gray -alpha set -channel A -fx 'j<24 ? 1 : 0.5' +channel \
    -define png:color-type=4 "$out/gray-alpha.png"
convert "$work/source.png" -interlace PNG -define png:color-type=2 "$out/interlaced.png"
convert "$work/source.png" -units PixelsPerInch -density 300 -define png:color-type=2 "$out/dpi300.png"

# TIFF: multi-page bilevel Group 4 (one strip a page, as scanners write it), Group 4 in
# several strips, Group 3 one- and two-dimensional, bilevel LZW, CMYK, JPEG-in-TIFF, RGBA,
# 8-bit grey, bits stored least significant first, 0 for black, and a stated resolution.
convert "$work/page.png" -units PixelsPerInch -density 200 -compress Group4 "$work/p1.tif"
convert "$work/page.png" -flop -units PixelsPerInch -density 200 -compress Group4 "$work/p2.tif"
convert "$work/page.png" -flip -units PixelsPerInch -density 200 -compress Group4 "$work/p3.tif"
tiffcp "$work/p1.tif" "$work/p2.tif" "$work/p3.tif" "$out/g4-3pages.tif"
tiffcp -c g4 -r 16 "$work/p1.tif" "$out/g4-strips.tif"
tiffcp -c g3:1d -r 32 "$work/p1.tif" "$out/g3-1d.tif"
tiffcp -c g3:2d:fill -r 32 "$work/p1.tif" "$out/g3-2d.tif"
tiffcp -c lzw "$work/p1.tif" "$out/bilevel-lzw.tif"
tiffcp -c g4 -f lsb2msb "$work/p1.tif" "$out/g4-lsb.tif"
cp "$work/p1.tif" "$out/g4-black0.tif"
tiffset -s 262 1 "$out/g4-black0.tif" # the same bits, now 0 for black: shown inverted
convert "$work/source.png" -colorspace CMYK -compress LZW "$out/cmyk.tif"
convert "$work/source.png" -type TrueColor -compress None "$work/rgb.tif"
tiffcp -c jpeg:90 -r 16 "$work/rgb.tif" "$out/jpeg.tif"
tiff2bw "$work/rgb.tif" "$out/gray8.tif"
convert "$out/rgba.png" -compress Zip "$out/rgba.tif"

# GIF: a transparent colour, and an animation whose first frame counts.
convert "$work/source.png" -transparent white "$out/transparent.gif"
convert -delay 10 "$work/source.png" \( "$work/source.png" -negate \) "$out/animated.gif"

# WebP: lossy, and lossless with alpha.
cwebp -quiet -q 90 "$out/rgb8.png" -o "$out/lossy.webp"
cwebp -quiet -lossless "$out/rgba.png" -o "$out/lossless-alpha.webp"

# HEIF: HEIC and AVIF.
heif-enc -q 90 "$out/rgb8.png" -o "$out/photo.heic" >/dev/null
heif-enc -A -q 90 "$out/rgb8.png" -o "$out/photo.avif" >/dev/null

# JPEG: every EXIF orientation, the stored pixels turned so that each is seen as the source
# (the stored picture of orientation N is what a camera held that way writes); a JFIF
# density; and a BMP with pixels per metre.
for n in 1 2 3 4 5 6 7 8; do
    case $n in
        1) op=() ;;
        2) op=(-flop) ;;
        3) op=(-rotate 180) ;;
        4) op=(-flip) ;;
        5) op=(-transpose) ;;
        6) op=(-rotate 270) ;;
        7) op=(-transverse) ;;
        8) op=(-rotate 90) ;;
    esac
    convert "$work/source.png" "${op[@]}" -quality 95 "$out/orient-$n.jpg"
    exiftool -q -overwrite_original -Orientation#=$n "$out/orient-$n.jpg"
done
convert "$work/source.png" -units PixelsPerInch -density 150 -quality 90 "$out/jfif150.jpg"
convert "$work/source.png" -units PixelsPerInch -density 96 "BMP3:$out/ppm96.bmp"

# Contents that do not match their names.
cp "$out/rgb8.png" "$out/png-named.jpg"
cp "$out/lossy.webp" "$out/webp-named.png"
