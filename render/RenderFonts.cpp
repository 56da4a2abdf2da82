/*
 * Turns the document's fonts into glyph outlines for the rasteriser. TRenderFonts::Find looks a
 * resource alias up among the document's fonts, opens the font once through OpenFont and caches it
 * for the rendering. OpenFont picks where the face comes from and whether codes take one byte or
 * two. TFaceFont owns the FreeType face and converts each glyph's outline into em-unit steps
 * through four decomposition callbacks, caching the steps per glyph. Its subclasses map codes to
 * glyphs and supply the widths the document states.
 */
#include "render/RenderFonts.h"

#include "pdf/PDFDocument.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/fonts/StandardFonts.h"
#include "pdf/fonts/TextCodes.h"
#include "platform/FontService.h"
#include "render/RenderError.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <mutex>
#include <unordered_map>

namespace folianth {

// Owns one FreeType library per TRenderFonts. Every face opened for that rendering is created from
// it and must be released before it.
struct TRenderFonts::TFreeType {
    FT_Library Library = nullptr;
    TFreeType() {
        if (FT_Init_FreeType(&Library)) throw ERenderError("FreeType cannot be started");
    }
    ~TFreeType() { FT_Done_FreeType(Library); }
};

namespace {

// --- where the faces come from -------------------------------------------------------------

// The file fontconfig offers for a standard font: its metric-compatible face (the URW
// base35 faces on Debian), found once for the whole process.
TFaceFile StandardFontFile(int index) {
    // The cache is shared by all threads, so the lock is held across the whole lookup, fontconfig
    // calls included. An entry is filled only on a match, so a failed lookup is tried again on the
    // next call.
    static std::mutex mutex;
    static std::array<TFaceFile, StandardFontCount> found;
    const std::lock_guard lock(mutex);
    TFaceFile& file = found.at(std::size_t(index));
    if (!file.File.empty()) return file;
    static const char* const families[] = {"Helvetica", "Times", "Courier"};
    // Indexes 0 to 11 are three families of four styles: index / 4 picks the family and index % 4
    // the style. 12 is Symbol and any higher index ZapfDingbats. For example, 7 is Times bold
    // italic.
    const bool styled = index < 12;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(styled        ? families[index / 4]
                                                        : index == 12 ? "Symbol"
                                                                      : "ZapfDingbats"));
    // Styles 1 and 3 of each family are bold; 2 and 3 are slanted.
    if (styled && (index % 4 == 1 || index % 4 == 3))
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    // Only the second family (indexes 4 to 7) asks for italic; the others ask for oblique, so 10
    // is Courier oblique, not bold.
    if (styled && index % 4 >= 2)
        FcPatternAddInteger(pattern, FC_SLANT,
                            index < 8 && index >= 4 ? FC_SLANT_ITALIC : FC_SLANT_OBLIQUE);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* path = nullptr;
    int faceIndex = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // The path is copied into the cache before the match pattern that owns it is destroyed.
        file.File = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch)
            file.Index = faceIndex;
    }
    if (match) FcPatternDestroy(match);
    if (file.File.empty())
        throw ERenderError(std::string("no face for the standard font ") +
                           StandardFontNames[index]);
    return file;
}

// --- a FreeType face and its outlines ---------------------------------------------------------

struct TDecomposition {
    // Where the callbacks append steps; Scale is 1 / units per em, turning font units into em
    // units.
    TGlyphOutline* Outline;
    double Scale;
    // The current point in em units, which ConicTo needs to raise a quadratic segment to a cubic.
    double LastX = 0, LastY = 0;
    // Whether a contour is started and not yet closed.
    bool Open = false;
};

int MoveTo(const FT_Vector* to, void* user) {
    auto& d = *static_cast<TDecomposition*>(user);
    // FreeType reports no end of a contour, so the next move closes the previous one.
    if (d.Open) d.Outline->push_back({TOutlineStep::Close});
    d.LastX = to->x * d.Scale;
    d.LastY = to->y * d.Scale;
    d.Outline->push_back({TOutlineStep::Move, 0, 0, 0, 0, d.LastX, d.LastY});
    d.Open = true;
    // Returning 0 lets FT_Outline_Decompose continue, as in the other callbacks.
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto& d = *static_cast<TDecomposition*>(user);
    d.LastX = to->x * d.Scale;
    d.LastY = to->y * d.Scale;
    d.Outline->push_back({TOutlineStep::Line, 0, 0, 0, 0, d.LastX, d.LastY});
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& d = *static_cast<TDecomposition*>(user);
    const double s = d.Scale;
    d.Outline->push_back(
        {TOutlineStep::Curve, c1->x * s, c1->y * s, c2->x * s, c2->y * s, to->x * s, to->y * s});
    d.LastX = to->x * s;
    d.LastY = to->y * s;
    return 0;
}

// A quadratic segment is the cubic with control points two thirds of the way to its one.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& d = *static_cast<TDecomposition*>(user);
    const double s = d.Scale, cx = control->x * s, cy = control->y * s;
    const double x = to->x * s, y = to->y * s;
    // From (0, 0) through control (3, 3) to (6, 0), the cubic's controls are (2, 2) and (4, 2).
    d.Outline->push_back({TOutlineStep::Curve, d.LastX + 2.0 / 3 * (cx - d.LastX),
                          d.LastY + 2.0 / 3 * (cy - d.LastY), x + 2.0 / 3 * (cx - x),
                          y + 2.0 / 3 * (cy - y), x, y});
    d.LastX = x;
    d.LastY = y;
    return 0;
}

class TFaceFont : public TRenderFont {
public:
    TFaceFont(FT_Library library, const TFaceFile& file) {
        if (FT_New_Face(library, file.File.c_str(), file.Index, &FFace))
            throw ERenderError("FreeType cannot open " + file.File);
    }
    // The bytes are moved into the member before FT_New_Memory_Face points the face at them.
    TFaceFont(FT_Library library, std::vector<std::uint8_t> program, const std::string& name)
        : FProgram(std::move(program)) {
        if (FT_New_Memory_Face(library, FProgram.data(), FT_Long(FProgram.size()), 0, &FFace))
            throw ERenderError("FreeType cannot read the embedded program of " + name);
    }
    ~TFaceFont() override { FT_Done_Face(FFace); }
    std::array<double, 4> BBox() const override {
        // A face reporting no units per em is measured as 1000, which also avoids dividing by
        // zero.
        const double em = FFace->units_per_EM ? FFace->units_per_EM : 1000;
        return {FFace->bbox.xMin / em, FFace->bbox.yMin / em, FFace->bbox.xMax / em,
                FFace->bbox.yMax / em};
    }
    TFaceFont(const TFaceFont&) = delete;
    TFaceFont& operator=(const TFaceFont&) = delete;

protected:
    // The outline of a glyph in em units, read unhinted at the face's own units.
    const TGlyphOutline& GlyphOutline(unsigned glyph) {
        // Each glyph is converted at most once. A repeat, glyph 0, a load failure and a
        // non-outline glyph all return the cached, possibly empty, entry, and failures are not
        // retried. The returned reference stays valid because an unordered_map keeps its elements
        // in place as it grows.
        auto [it, added] = FOutlines.try_emplace(glyph);
        if (!added || glyph == 0) return it->second;
        // Unscaled and unhinted, the outline comes in design units, which Scale then divides by
        // units per em.
        if (FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return it->second;
        if (FFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return it->second;
        static const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        TDecomposition d{&it->second, 1.0 / (FFace->units_per_EM ? FFace->units_per_EM : 1000)};
        FT_Outline_Decompose(&FFace->glyph->outline, &funcs, &d);
        // The callbacks leave the last contour open, so it is closed here.
        if (d.Open) it->second.push_back({TOutlineStep::Close});
        return it->second;
    }

    // Selects the face's character map of the given platform and encoding; false when it
    // has none.
    bool SelectCharMap(int platform, int encoding) {
        // Selecting a map changes the face's current map, which every later CharIndex uses, so
        // callers select before each lookup.
        for (int i = 0; i < FFace->num_charmaps; ++i) {
            FT_CharMap map = FFace->charmaps[i];
            if (map->platform_id == platform && map->encoding_id == encoding)
                return FT_Set_Charmap(FFace, map) == 0;
        }
        return false;
    }
    bool SelectEncoding(FT_Encoding encoding) { return FT_Select_Charmap(FFace, encoding) == 0; }
    unsigned CharIndex(unsigned long code) const { return FT_Get_Char_Index(FFace, code); }

private:
    std::vector<std::uint8_t> FProgram; // the face reads from it while it lives
    FT_Face FFace = nullptr;
    std::unordered_map<unsigned, TGlyphOutline> FOutlines;
};

// A single-byte font: WinAnsi codes (or a symbol face's own codes), the document's widths.
class TSingleByteFont : public TFaceFont {
public:
    template <typename... Source>
    TSingleByteFont(const TPDFFont& font, Source&&... source)
        : TFaceFont(std::forward<Source>(source)...), FFont(font) {
        // All 256 glyphs are resolved once here, while map selections may be switched freely;
        // Outline then only indexes this table.
        for (unsigned code = 0; code < 256; ++code)
            FGlyphs[code] = font.FStandard ? StandardGlyph(code) : TrueTypeGlyph(code);
    }
    int CodeBytes() const override { return 1; }
    // Only a reference to the document's font is held, so that font must outlive this object.
    double Width(unsigned code) const override { return FFont.Width(std::uint8_t(code)); }
    const TGlyphOutline& Outline(unsigned code) override {
        // Only the low byte of the code is used.
        return GlyphOutline(FGlyphs[code & 0xFF]);
    }

private:
    // Symbol and ZapfDingbats read their codes through the face's built-in encoding; the
    // others are WinAnsi.
    unsigned StandardGlyph(unsigned code) {
        // Below 12 are the three text families, looked up by the Unicode character of the WinAnsi
        // code; a face without a Unicode map gives glyph 0 everywhere.
        if (FFont.FStdIndex < 12) return SelectEncoding(FT_ENCODING_UNICODE) ? Unicode(code) : 0;
        // The built-in encodings are tried in turn, moving on when a selected map has no glyph for
        // the code.
        for (FT_Encoding builtIn : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD})
            if (SelectEncoding(builtIn))
                if (const unsigned glyph = CharIndex(code)) return glyph;
        // Last comes the Microsoft symbol map, where a byte code sits at 0xF000 plus the code.
        return SelectEncoding(FT_ENCODING_MS_SYMBOL) ? CharIndex(0xF000 | code) : 0;
    }

    // As a reader looks a code up in a TrueType font: a non-symbolic one through the
    // Unicode map (3,1) with the code's WinAnsi character, then the Macintosh map (1,0);
    // a symbolic one through the symbol map (3,0), then (1,0).
    unsigned TrueTypeGlyph(unsigned code) {
        unsigned glyph = 0;
        if (FFont.FSymbolic) {
            // A symbol map places a byte code at 0xF000 plus the code, so 0x41 is looked up as
            // 0xF041.
            if (SelectCharMap(3, 0)) glyph = CharIndex(0xF000 | code);
        } else if (SelectCharMap(3, 1)) {
            glyph = Unicode(code);
        }
        // Either kind falls back to the Macintosh map with the raw code when the first lookup
        // found nothing or its map is missing.
        if (glyph == 0 && SelectCharMap(1, 0)) glyph = CharIndex(code);
        return glyph;
    }

    unsigned Unicode(unsigned code) { return CharIndex(WinAnsiToUnicode(std::uint8_t(code))); }

    const TPDFFont& FFont;
    std::array<unsigned, 256> FGlyphs{};
};

// A Unicode font: two-byte codes that are glyph numbers of the embedded program (its
// glyph slots are kept, so CID = glyph), widths from the document's /W array.
class TUnicodeFont : public TFaceFont {
public:
    template <typename... Source>
    TUnicodeFont(const TPDFFont& font, Source&&... source)
        : TFaceFont(std::forward<Source>(source)...) {
        // Only characters marked used give a width; when several share a glyph, the first one's
        // width is kept.
        for (const TTTFData::Char& c : font.FTTFData->Chars())
            if (c.Used) FWidths.try_emplace(c.Glyph, c.Width);
    }
    int CodeBytes() const override { return 2; }
    double Width(unsigned code) const override {
        const auto it = FWidths.find(code);
        return it == FWidths.end() ? 1000 : it->second; // /DW 1000
    }
    const TGlyphOutline& Outline(unsigned code) override { return GlyphOutline(code); }

private:
    std::unordered_map<unsigned, double> FWidths;
};

// The face source depends on the font. A standard font opens fontconfig's file. A font not
// embedded opens the installed face found by name and style. An embedded one opens its program
// bytes from the document. Standard fonts are always single-byte; otherwise FUnicode chooses
// two-byte codes.
std::unique_ptr<TRenderFont> OpenFont(FT_Library library, TPDFFont& font) {
    if (font.FStandard)
        return std::make_unique<TSingleByteFont>(font, library, StandardFontFile(font.FStdIndex));
    if (!font.FEmbed) {
        const TFaceFile file = FindFaceFile(font.FName, font.FStyle);
        if (font.FUnicode) return std::make_unique<TUnicodeFont>(font, library, file);
        return std::make_unique<TSingleByteFont>(font, library, file);
    }
    std::vector<std::uint8_t> program = font.FontProgram();
    // An empty program is refused before FreeType sees it.
    if (program.empty()) throw ERenderError("font " + font.FAlias + " shows no character");
    if (font.FUnicode)
        return std::make_unique<TUnicodeFont>(font, library, std::move(program), font.FAlias);
    return std::make_unique<TSingleByteFont>(font, library, std::move(program), font.FAlias);
}

} // namespace

// Each rendering starts its own FreeType library, so no FreeType state crosses threads.
TRenderFonts::TRenderFonts(TPDFDocument& document)
    : FDocument(document), FFreeType(std::make_unique<TFreeType>()) {}

TRenderFonts::~TRenderFonts() {
    FFonts.clear(); // the faces go before their library
}

TRenderFont& TRenderFonts::Find(std::string_view alias) {
    // The map's transparent comparator finds the string_view alias without building a string.
    if (const auto it = FFonts.find(alias); it != FFonts.end()) return *it->second;
    TPDFFonts& fonts = FDocument.Fonts();
    // The document's fonts are searched in order and the first with the alias is opened. An
    // exception from OpenFont leaves nothing cached, so a later Find tries again.
    for (int i = 0; i < fonts.Count(); ++i) {
        TPDFFont& font = fonts.Items(i);
        if (font.FAlias != alias) continue;
        auto opened = OpenFont(FFreeType->Library, font);
        return *FFonts.emplace(std::string(alias), std::move(opened)).first->second;
    }
    throw ERenderError("unknown font resource /" + std::string(alias));
}

} // namespace folianth
