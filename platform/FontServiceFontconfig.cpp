// The font service over fontconfig (which faces exist, under which names) and FreeType
// (their metrics and tables).

#include "platform/FontService.h"

#include "platform/Exception.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace folianth {

namespace {

// Every failure to find, open or read a face throws Exception with this one text, so callers see
// the same message whichever step failed.
const char* const CannotReceive = "Cannot recieve data from font";

// The Windows Chinese face names that documents ask for, as strong aliases of the Debian
// faces that are their counterparts (only where those are installed).
const char* const ChineseAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>宋体</family><prefer><family>AR PL UMing CN</family></prefer></alias>
  <alias binding="strong"><family>SimSun</family><prefer><family>AR PL UMing CN</family></prefer></alias>
  <alias binding="strong"><family>楷体_GB2312</family><prefer><family>AR PL UKai CN</family></prefer></alias>
  <alias binding="strong"><family>KaiTi</family><prefer><family>AR PL UKai CN</family></prefer></alias>
</fontconfig>
)";

// Every fontconfig query in this file goes through here, so the library is initialised and the
// Chinese aliases are loaded before the first lookup. std::call_once makes that happen once even
// when threads ask together; the false flag asks fontconfig not to complain about errors in the
// in-memory configuration.
FcConfig* Config() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcInit();
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                       reinterpret_cast<const FcChar8*>(ChineseAliases), FcFalse);
    });
    return FcConfigGetCurrent();
}

// One installed face as ListFaces reports it. `family` keeps fontconfig's own spelling of the
// matching name, which ResolveFontFace hands back to the caller. Weight and width are kept only to
// rank faces of the same style.
struct Face {
    std::string family; // the family name that matched
    std::string file;
    int index = 0;
    bool bold = false, italic = false;
    int weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
};

// Lower-cases each byte and drops spaces, so names compare without regard to case or spacing:
// "Arial Black" and "arialblack" both fold to "arialblack".
std::string Fold(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// TrueType faces that carry `family` as one of their family names.
std::vector<Face> ListFaces(const std::string& family) {
    // The pattern restricts the list to TrueType faces of the family. The loop below then checks
    // each face's names again with Fold, to find which of them matched.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    std::vector<Face> faces;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* f = set->fonts[i];
        Face face;
        FcChar8* value = nullptr;
        // A face can carry several family names, for example one per language; k walks them until
        // one folds equal to the asked name.
        for (int k = 0; FcPatternGetString(f, FC_FAMILY, k, &value) == FcResultMatch; ++k)
            if (Fold(reinterpret_cast<const char*>(value)) == Fold(family)) {
                face.family = reinterpret_cast<const char*>(value);
                break;
            }
        // Faces with no name that folds equal, or with no file, are skipped rather than guessed
        // at.
        if (face.family.empty()) continue;
        if (FcPatternGetString(f, FC_FILE, 0, &value) != FcResultMatch) continue;
        face.file = reinterpret_cast<const char*>(value);
        // A missing index, weight, slant or width leaves the default set above (index 0, regular,
        // roman, normal width).
        FcPatternGetInteger(f, FC_INDEX, 0, &face.index);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(f, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(f, FC_SLANT, 0, &slant);
        FcPatternGetInteger(f, FC_WIDTH, 0, &face.width);
        face.weight = weight;
        // Bold means demibold or heavier. Italic means any slant that is not roman, so oblique
        // faces count as italic too.
        face.bold = weight >= FC_WEIGHT_DEMIBOLD;
        face.italic = slant != FC_SLANT_ROMAN;
        faces.push_back(face);
    }
    // The face a style means comes first: normal width, and the weight closest to regular
    // (or to bold); then a stable order by file.
    auto rank = [](const Face& f) {
        const int target = f.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        return std::tuple(f.bold, f.italic, std::abs(f.width - FC_WIDTH_NORMAL),
                          std::abs(f.weight - target), f.file, f.index);
    };
    std::sort(faces.begin(), faces.end(),
              [&](const Face& a, const Face& b) { return rank(a) < rank(b); });
    // The strings fetched from `set` point into it, so it is destroyed only after they have been
    // copied into each Face.
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
}

// The families fontconfig's own rules substitute for `name` with a strong binding.
std::vector<std::string> StrongAliases(const std::string& name) {
    // FcConfigSubstitute applies the configuration's rules, including the aliases loaded by
    // Config, and FcDefaultSubstitute adds the defaults. The pattern's family list then holds the
    // asked name followed by the families substituted for it, each with its binding.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::vector<std::string> aliases;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type != FcTypeString) continue;
        const std::string family = reinterpret_cast<const char*>(value.u.s);
        // The asked name itself is skipped; non-string values are skipped as well.
        if (Fold(family) == Fold(name)) continue;
        // The loop stops at the first family that is not strongly bound, so weak fallbacks are
        // never taken as aliases. A strong family listed after a weak one is ignored too.
        if (binding != FcValueBindingStrong && binding != FcValueBindingSame) break;
        aliases.push_back(family);
    }
    FcPatternDestroy(pattern);
    return aliases;
}

// Declared ahead so that FacesFor, defined first, can call it.
std::vector<Face> LookUpFaces(const std::string& name);

// The faces installed under a name: its own, else those of its first strong alias that
// has TrueType faces. Remembered per name, since every font of every document asks again.
std::vector<Face> FacesFor(const std::string& name) {
    // One lock guards both the cache and the lookup, so concurrent first requests wait for each
    // other instead of querying fontconfig twice. Empty results are cached as well, so an unknown
    // name is looked up only once. The key is the name exactly as given: "Arial" and "arial" are
    // cached separately. A copy is returned, so the caller's vector stays valid after the lock is
    // released.
    static std::mutex mutex;
    static std::map<std::string, std::vector<Face>> known;
    const std::lock_guard lock(mutex);
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    return known[name] = LookUpFaces(name);
}

// An empty name yields no faces without asking fontconfig. Otherwise the name's own faces win.
// Failing those, the aliases are tried in the order fontconfig listed them, and only the first one
// with TrueType faces is used.
std::vector<Face> LookUpFaces(const std::string& name) {
    if (name.empty()) return {};
    std::vector<Face> faces = ListFaces(name);
    if (!faces.empty()) return faces;
    for (const std::string& alias : StrongAliases(name)) {
        faces = ListFaces(alias);
        if (!faces.empty()) return faces;
    }
    return {};
}

// Both style bits must agree; a bold face does not match a plain request.
bool Matches(const Face& f, std::uint8_t style) {
    return f.bold == bool(style & FaceBold) && f.italic == bool(style & FaceItalic);
}

// Returns the first face in ListFaces' ranked order that matches, or null.
const Face* FaceWithStyle(const std::vector<Face>& faces, std::uint8_t style) {
    for (const Face& f : faces)
        if (Matches(f, style)) return &f;
    return nullptr;
}

// Each instance owns its own FreeType library handle as well as its face, so instances share no
// FreeType state. Copying is deleted because the destructor releases both handles.
class FreeTypeFace : public TFontFaceData {
public:
    FreeTypeFace(const Face& face) : FFile(face.file) {
        // The destructor does not run when a constructor throws, so the library is released here
        // before throwing.
        if (FT_Init_FreeType(&FLibrary) != 0) throw Exception(CannotReceive);
        if (FT_New_Face(FLibrary, face.file.c_str(), face.index, &FFace) != 0) {
            FT_Done_FreeType(FLibrary);
            throw Exception(CannotReceive);
        }
    }
    ~FreeTypeFace() override {
        FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // The first call, with a null buffer, only asks FreeType for the table's length; the second
    // call fills the buffer. A table of length 0 yields an empty vector, not nothing.
    std::optional<std::vector<std::uint8_t>> Table(const char tag[4]) const override {
        const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(FFace, t, 0, nullptr, &length) != 0) return std::nullopt;
        std::vector<std::uint8_t> data(length);
        if (length && FT_Load_Sfnt_Table(FFace, t, 0, data.data(), &length) != 0)
            return std::nullopt;
        return data;
    }

    // Open relies on this probe to reject faces that have no "glyf" table.
    std::optional<std::uint32_t> TableSize(const char tag[4]) const override {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(FFace, FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]), 0, nullptr,
                               &length) != 0)
            return std::nullopt;
        return std::uint32_t(length);
    }

    // `offset` is relative to the start of the table. FreeType fails when the requested range runs
    // past the table's end, and that failure throws here. A length of 0 returns an empty vector
    // without calling FreeType.
    std::vector<std::uint8_t> TablePart(const char tag[4], std::uint32_t offset,
                                        std::uint32_t length) const override {
        std::vector<std::uint8_t> data(length);
        FT_ULong size = length;
        if (length && FT_Load_Sfnt_Table(FFace, FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]),
                                         FT_Long(offset), data.data(), &size) != 0)
            throw Exception(CannotReceive);
        return data;
    }

    // Reads the file path kept at construction, so a collection is returned whole. A file that
    // cannot be opened yields an empty vector.
    std::vector<std::uint8_t> WholeFile() const override {
        std::ifstream in(FFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Converts font units to 1/1000 em, truncating toward zero. Example: an advance of 1229 with
    // 2048 units per em gives 1229*1000/2048 = 600.
    int Scale(long v) const { return int(v * 1000 / FFace->units_per_EM); }

    TFaceMetrics Metrics() const override {
        TFaceMetrics m;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
        const auto* post =
            static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_POST));
        // FreeType reports version 0xFFFF when the face has no usable OS/2 table. In that case the
        // horizontal header's ascender and descender stand in for both kinds of metrics, and
        // AvgCharWidth stays 0.
        if (os2 && os2->version != 0xFFFF) {
            m.Ascent = Scale(os2->usWinAscent);
            m.Descent = Scale(os2->usWinDescent);
            m.OutlineAscent = Scale(os2->sTypoAscender);
            m.OutlineDescent = Scale(os2->sTypoDescender);
            m.AvgCharWidth = LatinAverageWidth();
            // The weighted Latin average is preferred; the table's own average is used only when a
            // letter or the space is missing from the face.
            if (m.AvgCharWidth == 0) m.AvgCharWidth = Scale(os2->xAvgCharWidth);
        } else {
            m.Ascent = m.OutlineAscent = Scale(FFace->ascender);
            // FreeType's descender is negative, so it is negated for the positive text-metric
            // descent and kept as is for the outline descent.
            m.Descent = Scale(-FFace->descender);
            m.OutlineDescent = Scale(FFace->descender);
        }
        // The post table stores the angle as 16.16 fixed point: -786432/65536 gives -12 degrees.
        if (post) m.ItalicAngle = post->italicAngle / 65536.0;
        m.FontBBox = {Scale(FFace->bbox.xMin), Scale(FFace->bbox.yMin), Scale(FFace->bbox.xMax),
                      Scale(FFace->bbox.yMax)};
        m.FixedPitch = FT_IS_FIXED_WIDTH(FFace);
        return m;
    }

    // The average width that the text metrics of the system report: the original
    // definition of the OS/2 table's average, lower-case letters and the space weighted by
    // their frequency in English. Later versions of the table average all glyphs, which
    // for a large face is much wider than its text. 0 when the face lacks one of them.
    int LatinAverageWidth() const {
        // The 27 weights sum to 1000, so dividing the weighted sum by 1000 gives a weighted mean:
        // if every advance were 500, the sum would be 500000 and the result 500.
        static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
        long sum = 0;
        for (int i = 0; i < 27; ++i) {
            const char32_t c = i < 26 ? char32_t('a' + i) : U' ';
            // A single missing character makes the whole average 0, which sends Metrics to the
            // table's own value.
            if (FT_Get_Char_Index(FFace, c) == 0) return 0;
            sum += long(CharAdvance(c)) * weights[i];
        }
        return int(sum / 1000);
    }

    // An unmapped character gets glyph 0, whose advance is then used. FT_LOAD_NO_SCALE returns
    // font units, which Scale converts. If FreeType fails, the advance stays 0.
    int CharAdvance(char32_t c) const override {
        const FT_UInt glyph = FT_Get_Char_Index(FFace, c);
        FT_Fixed advance = 0;
        FT_Get_Advance(FFace, glyph, FT_LOAD_NO_SCALE, &advance);
        return Scale(advance);
    }

private:
    // Kept only for WholeFile, which rereads the file from disk.
    std::string FFile;
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
};

} // namespace

// Trace for bold italic (3): the wishes are 3, 1, 0, 0, then the front face's style, so a family
// with only regular and bold faces resolves to bold and `style` becomes 1. For plain italic (2)
// they are 2, 0, 0, then the front face's style. Repeated wishes cost only a second search. On
// success `name` becomes fontconfig's stored spelling, which for an alias is the target family's
// name.
bool ResolveFontFace(std::string& name, std::uint8_t& style) {
    const std::vector<Face> faces = FacesFor(name);
    if (faces.empty()) return false;
    // Wishes in the order a relaxing search tries them: as asked, without italic, without
    // bold, plain, then the style of the first face.
    std::vector<std::uint8_t> wishes = {style};
    std::uint8_t wish = style;
    if (wish & FaceItalic) wishes.push_back(wish = std::uint8_t(style & ~FaceItalic));
    if (style & FaceBold) wishes.push_back(wish = std::uint8_t(wish & ~FaceBold));
    wishes.push_back(0);
    // The front face always matches its own style, so this last wish succeeds whenever the name
    // has faces.
    wishes.push_back(std::uint8_t((faces.front().bold ? FaceBold : 0) |
                                  (faces.front().italic ? FaceItalic : 0)));
    for (std::uint8_t w : wishes)
        if (const Face* f = FaceWithStyle(faces, w)) {
            name = f->family;
            style = w;
            return true;
        }
    return false;
}

namespace {
// The face read for a name and style: the one in that style, else the first of the name.
Face ChosenFace(const std::string& name, std::uint8_t style) {
    const std::vector<Face> faces = FacesFor(name);
    const Face* face = FaceWithStyle(faces, style);
    if (!face && !faces.empty()) face = &faces.front();
    if (!face) throw Exception(CannotReceive);
    return *face;
}
} // namespace

TFaceFile FindFaceFile(const std::string& name, std::uint8_t style) {
    const Face face = ChosenFace(name, style);
    return {face.file, face.index};
}

std::unique_ptr<TFontFaceData> TFontFaceData::Open(const std::string& name, std::uint8_t style) {
    auto data = std::make_unique<FreeTypeFace>(ChosenFace(name, style));
    // When this throws, the unique_ptr releases the face and its FreeType library.
    if (!data->TableSize("glyf")) throw Exception(CannotReceive); // CFF outlines are not TrueType
    return data;
}

namespace {
// A language whose script a Windows character set stands for.
const char* LanguageOf(std::uint8_t charset) {
    switch (charset) {
    case 128:
        return "ja";
    case 129:
    case 130:
        return "ko";
    case 134:
        return "zh-cn";
    case 136:
        return "zh-tw";
    case 161:
        return "el";
    case 162:
        return "tr";
    case 163:
        return "vi";
    case 177:
        return "he";
    case 178:
        return "ar";
    case 186:
        return "lt";
    case 204:
        return "ru";
    case 222:
        return "th";
    case 238:
        return "pl";
    default:
        return "en";
    }
}

// True when at least one TrueType face of the family has the language in its fontconfig language
// set. The pattern, object set and language set are released whether or not a face is found.
bool CoversCharset(const std::string& family, std::uint8_t charset) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(LanguageOf(charset)));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    return found;
}
} // namespace

namespace {
// The destroy function is a template argument, so each fontconfig type gets a stateless deleter
// and the unique_ptr stores no function pointer.
template <auto Destroy> struct FcDeleter {
    template <typename T> void operator()(T* p) const { Destroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcDeleter<FcPatternDestroy>>;

// The alphabetically first TrueType family that matches `pattern`; empty when none does.
// Sorted, since the file system's order is not stable.
std::string FirstTrueTypeFamily(const PatternPtr& pattern) {
    // The format is added to the caller's pattern itself. The list is sorted by byte order, and
    // duplicate family names do no harm since only the first one is returned.
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    const std::unique_ptr<FcObjectSet, FcDeleter<FcObjectSetDestroy>> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr));
    const std::unique_ptr<FcFontSet, FcDeleter<FcFontSetDestroy>> set(
        FcFontList(Config(), pattern.get(), objects.get()));
    std::vector<std::string> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &value) == FcResultMatch)
            families.push_back(reinterpret_cast<const char*>(value));
    }
    std::sort(families.begin(), families.end());
    return families.empty() ? std::string() : families.front();
}
} // namespace

std::string FindFontForCharset(std::uint8_t charset) {
    // 1 is treated as 0, the default set, which LanguageOf maps to English like any set it does
    // not list.
    if (charset == 1) charset = 0;
    const PatternPtr pattern(FcPatternCreate());
    const std::unique_ptr<FcLangSet, FcDeleter<FcLangSetDestroy>> langs(FcLangSetCreate());
    FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8*>(LanguageOf(charset)));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get()); // copies the set
    return FirstTrueTypeFamily(pattern);
}

// Surrogate pairs are combined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600, and i skips the low half. A lone surrogate is added as its own value.
std::string FindFontForText(std::u16string_view text) {
    const std::unique_ptr<FcCharSet, FcDeleter<FcCharSetDestroy>> chars(FcCharSetCreate());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // Controls and spaces are not drawn: any face will do for them.
        if (c > 0x20 && (c < 0x7F || c > 0xA0)) FcCharSetAddChar(chars.get(), c);
    }
    const PatternPtr pattern(FcPatternCreate());
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get()); // takes a reference
    return FirstTrueTypeFamily(pattern);
}

// The charset is checked against the front face's family, which for an alias is the target
// family's name, not the asked one.
bool IsTrueTypeFace(const std::string& name, std::uint8_t charset) {
    if (name.empty()) return false;
    const std::vector<Face> faces = FacesFor(name);
    return !faces.empty() && CoversCharset(faces.front().family, charset == 1 ? 0 : charset);
}

} // namespace folianth
