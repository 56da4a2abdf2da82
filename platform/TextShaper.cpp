// Shaping over HarfBuzz on a FreeType face. The face is sized to one pixel per font unit,
// so the advances HarfBuzz reports (26.6 fixed point) are font units times 64 and scale
// exactly to any em size.

#include "platform/TextShaper.h"

#include "platform/Exception.h"
#include "platform/FontService.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

namespace folianth {

namespace {

const char* const CannotReceive = "Cannot recieve data from font";

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

} // namespace

// Declared in destruction order: the HarfBuzz font holds its own reference to the face, and
// both need the library.
struct TTextShaper::TFace {
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> Library;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> Face;
    std::unique_ptr<hb_font_t, FontDeleter> Font;
    double UnitsPerEm = 1000;
};

TTextShaper::TTextShaper(const std::string& name, std::uint8_t style)
    : FFace(std::make_unique<TFace>()) {
    const TFaceFile file = FindFaceFile(name, style);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw Exception(CannotReceive);
    FFace->Library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.File.c_str(), file.Index, &face) != 0)
        throw Exception(CannotReceive);
    FFace->Face.reset(face);
    if (face->units_per_EM == 0 ||
        FT_Set_Char_Size(face, 0, FT_F26Dot6(face->units_per_EM) * 64, 72, 72) != 0)
        throw Exception(CannotReceive);
    FFace->UnitsPerEm = face->units_per_EM;
    FFace->Font.reset(hb_ft_font_create_referenced(face));
    if (!FFace->Font) throw Exception(CannotReceive);
}

TTextShaper::~TTextShaper() = default;

std::vector<TShapedGlyph> TTextShaper::Shape(std::u16string_view text, double emSize) const {
    if (text.empty()) return {};
    const std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()),
                        int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    // The placement a plain layout gives: composed marks and the face's required forms,
    // but neither kerning nor the ligatures a layout has to ask for.
    static const hb_feature_t features[] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(FFace->Font.get(), buffer.get(), features, std::size(features));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<TShapedGlyph> glyphs(count);
    const double scale = emSize / (64.0 * FFace->UnitsPerEm);
    for (unsigned i = 0; i < count; ++i)
        glyphs[i] = {std::uint16_t(info[i].codepoint), position[i].x_advance * scale,
                     info[i].cluster};
    return glyphs;
}

} // namespace folianth
