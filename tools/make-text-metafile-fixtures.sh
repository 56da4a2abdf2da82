#!/usr/bin/env bash
# Run by hand, never in CI, like tools/make-metafile-fixtures.sh (whose layout and
# reference pictures these follow): text, pictures and clips, which LibreOffice Draw writes
# as real text and bitmap records, both as EMF and as WMF.
#
#   libreoffice_NAME.svg   a small drawing that shows one feature (source)
#   libreoffice_NAME.emf   LibreOffice's EMF export of it
#   libreoffice_NAME.png   LibreOffice's rendering of that EMF, cut to its frame
#   libreoffice_NAME.wmf   LibreOffice's WMF export of the same drawing
#   libreoffice_NAME.wmf.png  LibreOffice's rendering of that WMF, cut to its picture
#
# The drawings name the faces a Windows machine has (Arial, Times New Roman, SimSun). So
# that LibreOffice resolves them as that machine and our converter would, it runs with a
# fontconfig file that gives those names the faces the converter maps them to
# (platform/FontServiceFontconfig.cpp): without it SimSun would fall to a face with no
# Chinese and the reference would show another face's glyphs. Inkscape is left out: it writes
# text as outlines (31 KB for these few words) and pictures as the EMF set has them.
# Needs imagemagick, libreoffice-draw-nogui, fonts-liberation and fonts-arphic-uming.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/metafiles
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>SimSun</family><prefer><family>AR PL UMing CN</family></prefer></alias>
  <alias binding="strong"><family>宋体</family><prefer><family>AR PL UMing CN</family></prefer></alias>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"

# Every drawing is 240 x 160 user units and deliberately asymmetric.
svg() { # name, body on stdin
    {
        printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="240" height="160" viewBox="0 0 240 160">\n'
        cat
        printf '</svg>\n'
    } >"$out/$1.svg"
}

# Small pictures, drawn at twice their size: one opaque (RGB, four coloured blocks and a
# bar), one whose alpha runs from opaque to clear.
convert -size 32x32 xc:'#ffffff' -fill '#000000' -draw 'rectangle 0,0 15,15' \
    -fill '#ff0000' -draw 'rectangle 16,0 31,15' -fill '#0000ff' -draw 'rectangle 0,16 15,31' \
    -fill '#808080' -draw 'rectangle 20,20 31,31' -strip -define png:color-type=2 "$work/opaque.png"
convert -size 32x32 gradient:'#000000ff-#00000000' -rotate 90 -fill '#404040' \
    -draw 'rectangle 0,20 31,27' -strip -define png:color-type=6 "$work/alpha.png"
opaque=$(base64 -w0 "$work/opaque.png")
alpha=$(base64 -w0 "$work/alpha.png")

# A word in each script, one face each; what pdftotext must find again is in the test. The
# words are large: at the references' 200 pixels a smaller face's strokes are a pixel or
# two wide, and two rasterisers' smoothing of the same glyphs then differs by more ink
# than the comparison's tolerance.
text_scripts() {
    cat <<'EOF'
  <text x="8" y="34" font-family="Arial" font-size="34" fill="#000000">Hello</text>
  <text x="8" y="72" font-family="Times New Roman" font-size="34" fill="#000000">Καλημέρα</text>
  <text x="8" y="110" font-family="Arial" font-size="34" fill="#000000">Привет</text>
  <text x="8" y="150" font-family="SimSun" font-size="34" fill="#000000">你好世界</text>
  <rect x="180" y="110" width="50" height="40" fill="#808080"/>
EOF
}
text_scripts | svg libreoffice_text_scripts

svg libreoffice_text_rotated <<'EOF'
  <text x="12" y="104" font-family="Arial" font-size="40" fill="#000000" transform="rotate(-25 12 104)">Rotated</text>
  <text x="190" y="30" font-family="Times New Roman" font-size="36" fill="#404040" transform="rotate(90 190 30)">Down</text>
  <rect x="30" y="120" width="80" height="25" fill="#909090"/>
EOF

svg libreoffice_bitmap_opaque <<EOF
  <image x="20" y="20" width="64" height="64" xlink:href="data:image/png;base64,$opaque"/>
  <image x="120" y="60" width="96" height="64" preserveAspectRatio="none" xlink:href="data:image/png;base64,$opaque"/>
EOF

svg libreoffice_bitmap_alpha <<EOF
  <rect x="10" y="70" width="220" height="20" fill="#000000"/>
  <image x="30" y="30" width="96" height="96" xlink:href="data:image/png;base64,$alpha"/>
  <rect x="170" y="20" width="50" height="30" fill="#606060"/>
EOF

svg libreoffice_clip <<'EOF'
  <defs>
    <clipPath id="box"><rect x="20" y="20" width="120" height="100"/></clipPath>
  </defs>
  <g clip-path="url(#box)">
    <rect x="0" y="0" width="240" height="40" fill="#000000"/>
    <rect x="0" y="70" width="240" height="30" fill="#000000"/>
    <text x="0" y="64" font-family="Arial" font-size="26" fill="#404040">Clipped</text>
  </g>
  <rect x="170" y="100" width="50" height="50" fill="#808080"/>
EOF

to_grey_png() { # rendering, output, options before scaling: on white, 8-bit grey, 200 pixels on the long side
    convert "$1" -background white -alpha remove -alpha off "${@:3}" -resize 200x200 \
        -grayscale Rec601Luma -depth 8 -strip -define png:color-type=0 "$2"
}


profile="file://$work/lo-profile"
lo_png() { # metafile, output folder: LibreOffice's rendering of it on an A4 page, 1588 x 2246
    soffice -env:UserInstallation="$profile" --headless --convert-to \
        'png:draw_png_Export:{"PixelWidth":{"type":"long","value":"1588"},"PixelHeight":{"type":"long","value":"2246"}}' \
        --outdir "$2" "$1" >/dev/null 2>&1
}
# The drawings named on the command line, or all of them.
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(libreoffice_text_scripts libreoffice_text_rotated
    libreoffice_bitmap_opaque libreoffice_bitmap_alpha libreoffice_clip)
for name in "${names[@]}"; do
    src="$out/$name.svg"
    for type in emf wmf; do
        soffice -env:UserInstallation="$profile" --headless --convert-to "$type" \
            --outdir "$work" "$src" >/dev/null 2>&1
        cp "$work/$name.$type" "$out/$name.$type"
    done
    # LibreOffice opens a metafile centred on an A4 page: cut out the EMF's frame
    # (0.01 mm units). The WMF (placeable) shows the same picture at the same size.
    mkdir -p "$work/emf" "$work/wmf"
    lo_png "$out/$name.emf" "$work/emf"
    crop=$(od -An -t d4 -j 24 -N 16 "$out/$name.emf" | awk '{
        s = 1588 / 21000; w = ($3 - $1) * s; h = ($4 - $2) * s
        printf "%dx%d+%d+%d", w + 0.5, h + 0.5, (1588 - w) / 2 + 0.5, (2246 - h) / 2 + 0.5 }')
    to_grey_png "$work/emf/$name.png" "$out/$name.png" -crop "$crop" +repage
    lo_png "$out/$name.wmf" "$work/wmf"
    # The placeable header's box (16-bit, in its units per inch) gives the WMF's size.
    crop=$(od -An -t d2 -j 6 -N 10 "$out/$name.wmf" | awk '{
        s = 1588 / 210 * 25.4 / $5; w = ($3 - $1) * s; h = ($4 - $2) * s
        printf "%dx%d+%d+%d", w + 0.5, h + 0.5, (1588 - w) / 2 + 0.5, (2246 - h) / 2 + 0.5 }')
    to_grey_png "$work/wmf/$name.png" "$out/$name.wmf.png" -crop "$crop" +repage
done
ls -l "$out"/libreoffice_text_* "$out"/libreoffice_bitmap_* "$out"/libreoffice_clip.*
