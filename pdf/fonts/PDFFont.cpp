#include "pdf/fonts/PDFFont.h"

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/fonts/StandardFonts.h"
#include "platform/FontService.h"

#include <algorithm>

namespace folianth {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// 1 bold, 2 italic: the styles that choose a face.
std::uint8_t FaceStyle(TFontStyles styles) {
    return std::uint8_t((styles.Contains(fsBold) ? 1 : 0) | (styles.Contains(fsItalic) ? 2 : 0));
}

} // namespace

void TPDFFont::UseChar(std::uint8_t ch) {
    if (FStandard || FUnicode) return;
    FUsedChars[ch] = true;
    FFirstChar = std::min(FFirstChar, ch);
    FLastChar = std::max(FLastChar, ch);
}

void TPDFFont::UseChars(std::string_view text) {
    for (char c : text) UseChar(std::uint8_t(c));
}

int TPDFFont::GetAscent() const { return FStandard ? StandardFontAscents[FStdIndex] : FAscent; }

int TPDFFont::Width(std::uint8_t code) const {
    return FStandard ? StandardFontWidths[FStdIndex][code] : FWidths[code];
}

void TPDFFont::Save(TPDFDocument& doc) {
    if (!FUsed) return;
    if (!FStandard) // TrueType faces resolve only where a font service provides them
        throw TPDFException("TrueType fonts cannot be written by this build");
    doc.StartObject(FObjectNumber);
    doc.WriteText("/Type /Font", true);
    doc.WriteText("/Subtype /Type1", true);
    doc.WriteText(std::string("/BaseFont /") + StandardFontNames[FStdIndex], true);
    if (FStdIndex <= 11) doc.WriteText("/Encoding /WinAnsiEncoding", true);
    doc.WriteText("/FirstChar 32", true);
    doc.WriteText("/LastChar 255", true);
    doc.CloseDictionary();
    doc.EndObject();
}

TPDFFont& TPDFFonts::StandardFont(int index) {
    for (auto& f : FFonts)
        if (f->FStandard && f->FStdIndex == index) return *f;
    auto font = std::make_unique<TPDFFont>();
    font->FStandard = true;
    font->FStdIndex = std::uint8_t(index);
    font->FName = StandardFontNames[index];
    font->FAlias = "F" + std::to_string(index);
    FFonts.push_back(std::move(font));
    return *FFonts.back();
}

TPDFFont* TPDFFonts::FindTrueType(const std::string& upperName, std::uint8_t style,
                                  bool unicode) const {
    for (const auto& f : FFonts)
        if (!f->FStandard && Upper(f->FName) == upperName && f->FStyle == style &&
            f->FUnicode == unicode)
            return f.get();
    return nullptr;
}

TPDFFont& TPDFFonts::GetFont(const std::string& fontName, TFontStyles fontStyle, bool unicode) {
    const std::uint8_t style = FaceStyle(fontStyle);
    const std::string upper = Upper(fontName);
    if (!unicode) {
        static const struct {
            const char* name;
            int base;
            bool styled;
        } families[] = {{"HELVETICA", 0, true}, {"TIMES", 4, true}, {"COURIER", 8, true},
                        {"SYMBOL", 12, false}, {"ZAPFDINGBATS", 13, false}};
        for (const auto& f : families)
            if (upper == f.name) {
                static const int offset[] = {0, 1, 2, 3}; // none, bold, italic, both
                return StandardFont(f.base + (f.styled ? offset[style] : 0));
            }
        if (FDoc.EmulateStandardFont()) {
            if (upper == "ARIAL") return GetFont("Helvetica", fontStyle, false);
            if (upper == "TIMES NEW ROMAN") return GetFont("Times", fontStyle, false);
            if (upper == "COURIER NEW") return GetFont("Courier", fontStyle, false);
        }
    }
    if (TPDFFont* existing = FindTrueType(upper, style, unicode)) return *existing;
    std::string name = fontName;
    std::uint8_t resolved = style;
    if (!ResolveFontFace(name, resolved)) {
        if (!unicode) return GetFont("Helvetica", fontStyle, false);
        if (upper == "ARIAL")
            throw TPDFException("No TrueType face is installed for Unicode text");
        return GetFont("Arial", fontStyle, true);
    }
    if (resolved != style)
        if (TPDFFont* existing = FindTrueType(upper, resolved, unicode)) return *existing;
    // Resolved TrueType faces need the metrics and subsets of a TrueType font service.
    throw TPDFException("TrueType fonts cannot be created by this build");
}

void TPDFFonts::SaveAll() {
    for (auto& f : FFonts) f->Save(FDoc);
}

} // namespace folianth
