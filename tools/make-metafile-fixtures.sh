#!/usr/bin/env bash
# Run by hand, never in CI: Inkscape and LibreOffice are not dependencies of the project,
# and the files this writes are committed. It regenerates tests/fixtures/metafiles/:
#
#   inkscape_NAME.svg      a small drawing that shows one feature (source)
#   inkscape_NAME.emf      Inkscape's EMF export of it
#   inkscape_NAME.png      Inkscape's own rendering of that EMF (its page is the EMF frame)
#   libreoffice_NAME.svg   the same for LibreOffice Draw, which imports the SVG and exports
#   libreoffice_NAME.emf   EMF (with its hidden EMF+ records); the PNG is LibreOffice's
#   libreoffice_NAME.png   rendering of that EMF, cut to its frame
#
# Each reference PNG is rendered by the program that wrote the EMF, so that it shows what
# that program means by its records, then flattened on white, made 8-bit grey (Rec. 601
# luma, the weights the test applies to our rendering) and scaled to 200 pixels on the long
# side. Needs inkscape (1.2), imagemagick and, for the LibreOffice set,
# libreoffice-draw-nogui; without soffice the LibreOffice set is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/metafiles
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every drawing is 240 x 160 user units (pixels at 96 per inch) and deliberately
# asymmetric, so that a mirrored or turned conversion cannot score as a correct one.
svg() { # name, body on stdin
    {
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160">\n'
        cat
        printf '</svg>\n'
    } >"$out/$1.svg"
}

svg inkscape_rect_fill_stroke <<'EOF'
  <rect x="10" y="10" width="90" height="60" fill="#000000"/>
  <rect x="120" y="20" width="100" height="50" fill="#808080" stroke="#202020" stroke-width="6"/>
  <rect x="30" y="90" width="180" height="55" rx="15" fill="none" stroke="#000000" stroke-width="4"/>
  <rect x="200" y="125" width="30" height="25" fill="#404040"/>
EOF

svg inkscape_ellipse_circle <<'EOF'
  <circle cx="55" cy="60" r="40" fill="#000000"/>
  <ellipse cx="165" cy="55" rx="55" ry="30" fill="#c0c0c0" stroke="#000000" stroke-width="6"/>
  <ellipse cx="130" cy="130" rx="80" ry="15" fill="#606060"/>
EOF

# The same star (self-intersecting) and two rings; in the first ring both outlines run the
# same way round, in the second they run against each other. Even-odd leaves holes in the
# star's centre and in both rings; non-zero fills the centre and the first ring.
fill_rule_shapes() {
    cat <<EOF
  <path fill-rule="$1" fill="#000000" d="M 60,10 L 95,115 L 5,50 L 115,50 L 25,115 Z"/>
  <path fill-rule="$1" fill="#404040" d="M 130,15 H 230 V 75 H 130 Z M 150,30 H 210 V 60 H 150 Z"/>
  <path fill-rule="$1" fill="#404040" d="M 130,90 H 230 V 150 H 130 Z M 150,105 V 135 H 210 V 105 Z"/>
  <rect x="10" y="130" width="100" height="20" fill="#909090"/>
EOF
}
fill_rule_shapes evenodd | svg inkscape_fill_evenodd
fill_rule_shapes nonzero | svg inkscape_fill_nonzero

svg inkscape_bezier_curves <<'EOF'
  <path d="M 10,140 C 40,10 90,10 110,80 S 170,150 230,20" fill="none" stroke="#000000" stroke-width="6"/>
  <path d="M 20,30 Q 60,-10 100,30" fill="none" stroke="#505050" stroke-width="5"/>
  <path d="M 150,110 C 150,80 200,80 210,105 C 220,130 230,150 190,150 C 160,150 150,140 150,110 Z" fill="#707070"/>
EOF

# Short wide strokes, so that their ends are much of their ink: one row for each cap.
pen_row() { # y, cap
    for x in 40 100 160; do
        printf '  <line x1="%d" y1="%d" x2="%d" y2="%d" stroke="#000000" stroke-width="22" stroke-linecap="%s"/>\n' \
            "$x" "$1" $((x + 30)) "$1" "$2"
    done
}
{
    pen_row 30 butt
    pen_row 80 round
    pen_row 130 square
    printf '  <rect x="20" y="5" width="3" height="150" fill="#808080"/>\n'
} | svg inkscape_pen_caps

# Closed saw-tooth outlines (no caps) of sharp teeth and valleys, where the joins are much
# of the ink: a miter's spikes, round tips, a bevel's cuts.
saw() { # left, join, colour
    local points="" i
    for i in 0 1 2 3 4; do
        points="$points $(($1 + i * 14)),110 $(($1 + i * 14 + 7)),55"
    done
    printf '  <polygon points="%s %d,110" fill="none" stroke="%s" stroke-width="9" stroke-linejoin="%s" stroke-miterlimit="10"/>\n' \
        "${points# }" $(($1 + 70)) "$3" "$2"
}
{
    saw 10 miter "#000000"
    saw 90 round "#000000"
    saw 165 bevel "#404040"
} | svg inkscape_pen_joins

svg inkscape_pen_dashes <<'EOF'
  <line x1="10" y1="20" x2="230" y2="20" stroke="#000000" stroke-width="6" stroke-dasharray="20,10"/>
  <line x1="10" y1="45" x2="230" y2="45" stroke="#000000" stroke-width="6" stroke-dasharray="6,6"/>
  <line x1="10" y1="70" x2="230" y2="70" stroke="#000000" stroke-width="6" stroke-dasharray="30,10,6,10"/>
  <rect x="20" y="90" width="110" height="55" fill="none" stroke="#000000" stroke-width="5" stroke-dasharray="15,8"/>
  <path d="M 150,150 C 170,80 210,80 230,150" fill="none" stroke="#404040" stroke-width="5" stroke-dasharray="12,6"/>
EOF

# Stripes seen through a circle, and a block seen through a triangle.
svg inkscape_clip_path <<'EOF'
  <defs>
    <clipPath id="round"><circle cx="70" cy="80" r="60"/></clipPath>
    <clipPath id="wedge"><path d="M 150,10 L 230,40 L 160,150 Z"/></clipPath>
  </defs>
  <g clip-path="url(#round)">
    <rect x="0" y="0" width="160" height="20" fill="#000000"/>
    <rect x="0" y="40" width="160" height="20" fill="#000000"/>
    <rect x="0" y="80" width="160" height="20" fill="#000000"/>
    <rect x="0" y="120" width="160" height="20" fill="#000000"/>
  </g>
  <rect x="140" y="0" width="100" height="160" fill="#505050" clip-path="url(#wedge)"/>
EOF

svg inkscape_transform_rotate <<'EOF'
  <g transform="rotate(30 120 80)">
    <rect x="50" y="50" width="100" height="40" fill="#000000"/>
    <ellipse cx="175" cy="70" rx="30" ry="15" fill="#707070"/>
    <line x1="50" y1="110" x2="190" y2="110" stroke="#000000" stroke-width="6"/>
  </g>
EOF

svg inkscape_transform_scale_skew <<'EOF'
  <g transform="scale(1.6 0.6)">
    <circle cx="35" cy="70" r="30" fill="#000000"/>
  </g>
  <g transform="skewX(30)">
    <rect x="60" y="100" width="60" height="50" fill="#606060" stroke="#000000" stroke-width="4"/>
  </g>
  <g transform="matrix(0.8 -0.4 0.5 1.1 150 40)">
    <rect x="0" y="0" width="60" height="40" fill="#303030"/>
  </g>
EOF

# A letter F drawn through translate, rotate and a mirroring scale: a conversion that drops
# or misorders one of them draws it the wrong way round.
svg inkscape_transform_nested <<'EOF'
  <g transform="translate(60 80)">
    <g transform="rotate(-12)">
      <path d="M -25,-50 H 20 V -37 H -12 V -8 H 10 V 4 H -12 V 50 H -25 Z" fill="#000000"/>
      <g transform="translate(100 0) scale(-1 1)">
        <path d="M -25,-50 H 20 V -37 H -12 V -8 H 10 V 4 H -12 V 50 H -25 Z" fill="#606060"/>
        <g transform="scale(0.5) translate(-60 40)">
          <rect x="-20" y="0" width="40" height="40" fill="#000000"/>
        </g>
      </g>
    </g>
  </g>
EOF

# Colours of distinct luma, each edged in black.
svg inkscape_solid_colours <<'EOF'
  <rect x="10" y="10" width="50" height="60" fill="#ff0000" stroke="#000000" stroke-width="3"/>
  <rect x="65" y="10" width="50" height="60" fill="#00ff00" stroke="#000000" stroke-width="3"/>
  <rect x="120" y="10" width="50" height="60" fill="#0000ff" stroke="#000000" stroke-width="3"/>
  <rect x="175" y="10" width="50" height="60" fill="#ffff00" stroke="#000000" stroke-width="3"/>
  <rect x="10" y="85" width="70" height="60" fill="#00ffff" stroke="#000000" stroke-width="3"/>
  <rect x="90" y="85" width="70" height="60" fill="#ff00ff" stroke="#000000" stroke-width="3"/>
  <circle cx="200" cy="115" r="28" fill="#8b4513" stroke="#000000" stroke-width="3"/>
EOF

svg libreoffice_shapes <<'EOF'
  <rect x="10" y="10" width="90" height="60" fill="#000000"/>
  <ellipse cx="165" cy="45" rx="55" ry="30" fill="#c0c0c0" stroke="#000000" stroke-width="6"/>
  <polygon points="20,150 60,90 110,140 150,95 220,150" fill="#606060"/>
EOF

# LibreOffice's drawings keep no fill rule of their own (a self-intersecting star comes out
# filled in its rendering but with a hole in its EMF records), so its hole is a ring.
svg libreoffice_ring_curve <<'EOF'
  <path fill="#000000" d="M 10,20 H 110 V 140 H 10 Z M 60,45 A 30,35 0 1 0 60,115 A 30,35 0 1 0 60,45 Z"/>
  <path d="M 130,140 C 150,20 190,20 230,140" fill="none" stroke="#404040" stroke-width="8"/>
EOF

svg libreoffice_pens <<'EOF'
  <line x1="20" y1="25" x2="220" y2="25" stroke="#000000" stroke-width="6" stroke-dasharray="24,12"/>
  <line x1="30" y1="65" x2="210" y2="65" stroke="#000000" stroke-width="18" stroke-linecap="round"/>
  <polyline points="20,150 60,95 100,150 140,95" fill="none" stroke="#000000" stroke-width="12" stroke-linejoin="round"/>
  <rect x="165" y="95" width="55" height="55" fill="#909090"/>
EOF

svg libreoffice_transform_rotate <<'EOF'
  <g transform="rotate(30 120 80)">
    <rect x="50" y="50" width="100" height="40" fill="#000000"/>
    <ellipse cx="175" cy="70" rx="30" ry="15" fill="#707070"/>
  </g>
EOF

to_grey_png() { # rendering, output, options before scaling: on white, 8-bit grey, 200 pixels on the long side
    convert "$1" -background white -alpha remove -alpha off "${@:3}" -resize 200x200 \
        -grayscale Rec601Luma -depth 8 -strip -define png:color-type=0 "$2"
}

for src in "$out"/inkscape_*.svg; do
    name=$(basename "$src" .svg)
    inkscape "$src" --export-type=emf --export-filename="$out/$name.emf" 2>/dev/null
    # Inkscape opens an EMF on a page the size of its frame; export that page.
    inkscape "$out/$name.emf" --export-type=png --export-area-page --export-width=800 \
        --export-filename="$work/$name.png" 2>/dev/null
    to_grey_png "$work/$name.png" "$out/$name.png"
done

if command -v soffice >/dev/null; then
    profile="file://$work/lo-profile"
    for src in "$out"/libreoffice_*.svg; do
        name=$(basename "$src" .svg)
        soffice -env:UserInstallation="$profile" --headless --convert-to emf \
            --outdir "$work" "$src" >/dev/null 2>&1
        cp "$work/$name.emf" "$out/$name.emf"
        # LibreOffice opens an EMF centred on an A4 page and exports the whole page: render
        # it finely (1588 pixels across 210 mm) and cut out the EMF's frame (0.01 mm units).
        mkdir -p "$work/png"
        soffice -env:UserInstallation="$profile" --headless --convert-to \
            'png:draw_png_Export:{"PixelWidth":{"type":"long","value":"1588"},"PixelHeight":{"type":"long","value":"2246"}}' \
            --outdir "$work/png" "$out/$name.emf" >/dev/null 2>&1
        crop=$(od -An -t d4 -j 24 -N 16 "$out/$name.emf" | awk '{
            s = 1588 / 21000; w = ($3 - $1) * s; h = ($4 - $2) * s
            printf "%dx%d+%d+%d", w + 0.5, h + 0.5, (1588 - w) / 2 + 0.5, (2246 - h) / 2 + 0.5 }')
        to_grey_png "$work/png/$name.png" "$out/$name.png" -crop "$crop" +repage
    done
else
    echo "soffice not found: the LibreOffice fixtures are left as they are" >&2
fi
ls -l "$out"
