#!/usr/bin/python3
"""Small copies of the system's TrueType faces for the fuzz targets that embed fonts.

The EMF and metafile-picture targets subset whatever face an input's text asks for. With
the installed faces (a Chinese collection alone is 21 MB and 40,000 glyphs) most of each
input's time goes into reading and sorting glyph tables, not into the converter. These
copies keep each face's names, styles, metrics and tables, but only the glyphs of a few
hundred characters: Latin, Greek, Cyrillic, symbols and the first CJK ideographs. The
collections stay collections, so a face found at an index other than 0 is still tested.

    make-fuzz-fonts.py OUTPUT_DIR

Writes the faces and a fonts.conf that lists only them, keeping the system's alias rules
(Arial to Liberation Sans and the like). A source face that is not installed is skipped.
"""
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

SINGLE_FACES = [
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
]
COLLECTIONS = [
    "/usr/share/fonts/truetype/arphic/uming.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
]
UNICODES = [
    *range(0x20, 0x7F), *range(0xA0, 0x180),  # Latin
    *range(0x391, 0x3CA), *range(0x410, 0x450),  # Greek, Cyrillic
    *range(0x2010, 0x2030), 0x20AC, 0x2122, *range(0x2190, 0x2195),  # punctuation, arrows
    *range(0x3000, 0x3020),  # CJK punctuation
    *range(0x4E00, 0x4F00),  # the first ideographs
    *range(0xFF01, 0xFF5F),  # full-width forms
]


def small_copy(font):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    return font


def main(out):
    # Tables the subsetter drops (FFTM, BDF) are of no use to us; say nothing of them.
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    os.makedirs(out, exist_ok=True)
    for path in SINGLE_FACES:
        if os.path.exists(path):
            small_copy(TTFont(path)).save(os.path.join(out, os.path.basename(path)))
    for path in COLLECTIONS:
        if os.path.exists(path):
            collection = TTCollection(path)
            collection.fonts = [small_copy(font) for font in collection.fonts]
            collection.save(os.path.join(out, os.path.basename(path)))
    with open(os.path.join(out, "fonts.conf"), "w", encoding="utf-8") as conf:
        conf.write(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>{os.path.abspath(out)}</dir>
  <cachedir>{os.path.abspath(out)}/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
""")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
