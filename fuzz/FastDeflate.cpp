// Linked into the targets whose documents embed fonts (with -Wl,--wrap=deflateInit_): every
// zlib stream is made at the fastest level. The font programs are compressed at the best
// level, and zlib spends more time on them than the whole conversion of an input takes;
// the faster level writes an equally valid stream, and what the target tests (which glyphs
// the input makes the document carry, and the file's structure) stays the same.
#include <zlib.h>

extern "C" int __real_deflateInit_(z_streamp stream, int level, const char* version, int size);

extern "C" int __wrap_deflateInit_(z_streamp stream, int, const char* version, int size) {
    return __real_deflateInit_(stream, Z_BEST_SPEED, version, size);
}
