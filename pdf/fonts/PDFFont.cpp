/*
 * Chooses, shares and writes the document's fonts. TPDFFonts::GetFont maps a name and style to one
 * shared TPDFFont. Standard families, and when emulation is on Arial, Times New Roman and Courier
 * New, become standard fonts. Other names are resolved to an installed face, loaded once and given
 * a TT alias. UseChar marks the single-byte codes drawn. At SaveAll each used font writes its
 * objects, each referenced object before the dictionary that names it: a standard font writes one
 * dictionary, a single-byte TrueType font writes a font file, a descriptor and a dictionary with
 * /Widths, and a Unicode font writes a descriptor, a CID font, a ToUnicode stream and a Type0
 * dictionary.
 */
#include "pdf/fonts/PDFFont.h"

#include "pdf/FlateEncoder.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/fonts/StandardFonts.h"
#include "pdf/fonts/TextCodes.h"
#include "pdf/pdfUtils.h"
#include "pdf/truetype/AnsiFontSubset.h"
#include "platform/FontService.h"

#include <algorithm>

namespace folianth {

namespace {

// 1 bold, 2 italic: the styles that choose a face.
std::uint8_t FaceStyle(TFontStyles styles) {
    // Bold and italic together give 3, the last of the four offsets that GetFont adds to a
    // family's base.
    return std::uint8_t((styles.Contains(fsBold) ? 1 : 0) | (styles.Contains(fsItalic) ? 2 : 0));
}

} // namespace

void TPDFFont::UseChar(std::uint8_t ch) {
    // Only single-byte TrueType fonts are subset from these marks.
    if (FStandard || FUnicode) return;
    FUsedChars[ch] = true;
    // The range widens with each code; SaveSingleByte treats a first code above the last as no
    // code used.
    FFirstChar = std::min(FFirstChar, ch);
    FLastChar = std::max(FLastChar, ch);
}

void TPDFFont::UseChars(std::string_view text) {
    for (char c : text)
        UseChar(std::uint8_t(c));
}

int TPDFFont::GetAscent() const {
    // Standard fonts read their metrics from the built-in tables at FStdIndex; other fonts use the
    // values set by LoadMetrics.
    return FStandard ? StandardFontAscents[FStdIndex] : FAscent;
}

int TPDFFont::Width(std::uint8_t code) const {
    return FStandard ? StandardFontWidths[FStdIndex][code] : FWidths[code];
}

void TPDFFont::Save(TPDFDocument& doc) {
    if (!FUsed) return;
    if (FStandard) return SaveStandard(doc);
    // The font file's number goes into the descriptor, and the descriptor's number into the font
    // dictionary, so each is written first. 0 means there is no font file.
    const int fontFile = FEmbed ? SaveFontFile(doc) : 0;
    const int descriptor = SaveDescriptor(doc, fontFile);
    if (FUnicode)
        SaveType0(doc, descriptor);
    else
        SaveSingleByte(doc, descriptor);
}

void TPDFFont::SaveStandard(TPDFDocument& doc) {
    doc.StartObject(FObjectNumber);
    doc.WriteText("/Type /Font", true);
    doc.WriteText("/Subtype /Type1", true);
    doc.WriteText(std::string("/BaseFont /") + StandardFontNames[FStdIndex], true);
    // By GetFont's family table, indexes 0..11 are the Helvetica, Times and Courier faces. Symbol
    // (12) and ZapfDingbats (13) get no /Encoding and keep their built-in encoding.
    if (FStdIndex <= 11) doc.WriteText("/Encoding /WinAnsiEncoding", true);
    // Standard fonts declare the fixed range 32..255 and write no /Widths.
    doc.WriteText("/FirstChar 32", true);
    doc.WriteText("/LastChar 255", true);
    doc.CloseDictionary();
    doc.EndObject();
}

void TPDFFont::LoadMetrics() {
    const auto face = TFontFaceData::Open(FName, FStyle);
    FMetrics = face->Metrics();
    FAscent = FMetrics.Ascent;
    FDescent = FMetrics.Descent;
    FFixedPitch = FMetrics.FixedPitch;
    // A Unicode font hands the face to a TTTFData, which later supplies the font program, the /W
    // array and the ToUnicode map; the 256-entry width table stays unfilled.
    if (FUnicode) {
        FTTFData = std::make_unique<TTTFData>(FName, FStyle, FEmbed);
        return;
    }
    for (int c = 0; c < 256; ++c)
        FWidths[std::size_t(c)] = face->CharAdvance(WinAnsiToUnicode(std::uint8_t(c)));
    // A fixed-pitch face gives every code the advance of code 0.
    if (FFixedPitch) FWidths.fill(FWidths[0]);
}

std::string TPDFFont::BaseName() const {
    // Spaces become #20 so that the name stays one PDF name token. For example, Times New Roman in
    // bold italic gives Times#20New#20Roman#20Bold#20Italic.
    std::string name = ReplaceChar(FName, ' ', "#20");
    if (FStyle & 1) name += "#20Bold";
    if (FStyle & 2) name += "#20Italic";
    return name;
}

std::vector<std::uint8_t> TPDFFont::FontProgram() {
    std::vector<std::uint8_t> program;
    if (FUnicode) {
        // A name containing .TMP embeds the whole face file instead of a subset.
        if (UpperCase(FName).find(".TMP") != std::string::npos)
            program = TFontFaceData::Open(FName, FStyle)->WholeFile();
        else
            FTTFData->WriteFontSubset(program);
    } else {
        // Collects only the codes marked by UseChar, as Unicode values, sorted for the subsetter.
        // With none marked the program is empty, and no font file is written.
        std::vector<std::uint16_t> chars;
        for (int c = FFirstChar; c <= FLastChar; ++c)
            if (FUsedChars[std::size_t(c)]) chars.push_back(WinAnsiToUnicode(std::uint8_t(c)));
        if (chars.empty()) return program;
        SortWords(chars);
        MakeAnsiFontSubset(FName, FStyle, program, chars);
    }
    return program;
}

// The font program, deflated at the highest level; 0 when there is nothing to embed.
int TPDFFont::SaveFontFile(TPDFDocument& doc) {
    const std::vector<std::uint8_t> program = FontProgram();
    if (program.empty()) return 0;
    // /Length is the deflated size and /Length1 the program's size before deflating.
    std::vector<std::uint8_t> data = Deflate(program, Z_BEST_COMPRESSION);
    int number = 0;
    // Passing 0 lets StartObject assign a number, which it writes back and which is returned for
    // /FontFile2.
    doc.StartObject(number);
    doc.WriteText("/Filter /FlateDecode /Length " + std::to_string(data.size()) + " /Length1 " +
                      std::to_string(program.size()),
                  true);
    doc.CloseDictionary();
    doc.StartStream();
    // Enciphering follows the written /Length; RC4 keeps the size, so the length stays right.
    doc.CryptBytes(number, data);
    doc.WriteBytes(data);
    doc.WriteText("", true);
    doc.EndStream();
    doc.EndObject();
    return number;
}

int TPDFFont::SaveDescriptor(TPDFDocument& doc, int fontFile) {
    int number = 0;
    doc.StartObject(number);
    doc.WriteText("/Type /FontDescriptor", true);
    doc.WriteText("/Ascent " + std::to_string(FMetrics.OutlineAscent), true);
    // /CapHeight, /Flags and /StemV are fixed values, not read from the face.
    doc.WriteText("/CapHeight 666", true);
    doc.WriteText("/Descent " + std::to_string(FMetrics.OutlineDescent), true);
    doc.WriteText("/Flags 32", true);
    const auto& b = FMetrics.FontBBox;
    doc.WriteText("/FontBBox [" + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " +
                      std::to_string(b[2]) + " " + std::to_string(b[3]) + "]",
                  true);
    doc.WriteText("/FontName /" + BaseName(), true);
    doc.WriteText("/ItalicAngle " + FormatReal(FMetrics.ItalicAngle), true);
    doc.WriteText("/StemV 87", true);
    if (fontFile) doc.WriteText("/FontFile2 " + std::to_string(fontFile) + " 0 R", true);
    doc.CloseDictionary();
    doc.EndObject();
    return number;
}

void TPDFFont::SaveSingleByte(TPDFDocument& doc, int descriptor) {
    // A font selected but given no character still needs a valid range.
    const int first = FFirstChar <= FLastChar ? FFirstChar : 32;
    const int last = FFirstChar <= FLastChar ? FLastChar : 32;
    doc.StartObject(FObjectNumber);
    doc.WriteText("/Type /Font", true);
    doc.WriteText("/Subtype /TrueType", true);
    doc.WriteText("/BaseFont /" + BaseName(), true);
    doc.WriteText("/FirstChar " + std::to_string(first), true);
    doc.WriteText("/LastChar " + std::to_string(last), true);
    // Only Wingdings is marked symbolic, and it is declared with MacRomanEncoding.
    doc.WriteText(FSymbolic ? "/Encoding /MacRomanEncoding" : "/Encoding /WinAnsiEncoding", true);
    doc.WriteText("/FontDescriptor " + std::to_string(descriptor) + " 0 R", true);
    std::string widths = "/Widths [";
    // Unused codes inside the range get 0 so that the array holds one entry per code. With only 65
    // and 67 used, it reads [w65 0 w67 ].
    for (int c = first; c <= last; ++c) {
        widths += FUsedChars[std::size_t(c)] ? std::to_string(FWidths[std::size_t(c)]) + " " : "0 ";
        // A line break after each code divisible by 16 keeps the lines short and changes no value.
        if (c % 16 == 0) widths += "\r\n";
    }
    doc.WriteText(widths + "]", true);
    doc.CloseDictionary();
    doc.EndObject();
}

void TPDFFont::SaveType0(TPDFDocument& doc, int descriptor) {
    int descendant = 0;
    // The descendant is written first so that its assigned number can go into the Type0
    // dictionary; the ToUnicode stream comes before that dictionary for the same reason.
    doc.StartObject(descendant);
    doc.WriteText("/Type /Font", true);
    doc.WriteText("/BaseFont /" + BaseName(), true);
    doc.WriteText("/Subtype /CIDFontType2", true);
    doc.WriteText("/CIDSystemInfo <</Ordering(Identity)/Registry(Adobe)/Supplement 0>>", true);
    // /DW gives the width of any CID that the /W array leaves out.
    doc.WriteText("/DW 1000", true);
    doc.WriteText("/W" + FTTFData->GetWidthsArray(), true);
    doc.WriteText("/FontDescriptor " + std::to_string(descriptor) + " 0 R", true);
    doc.CloseDictionary();
    doc.EndObject();

    std::vector<std::uint8_t> cmap;
    FTTFData->WriteToUnicodeCMap(FAlias, cmap);
    std::vector<std::uint8_t> data = Deflate(cmap);
    int toUnicode = 0;
    doc.StartObject(toUnicode);
    doc.WriteText("/Filter /FlateDecode /Length " + std::to_string(data.size()), true);
    doc.CloseDictionary();
    doc.StartStream();
    doc.CryptBytes(toUnicode, data);
    doc.WriteBytes(data);
    doc.WriteText("", true);
    doc.EndStream();
    doc.EndObject();

    // The Type0 dictionary takes FObjectNumber, the font's own number; the descendant and
    // ToUnicode objects get new numbers.
    doc.StartObject(FObjectNumber);
    doc.WriteText("/Type /Font", true);
    doc.WriteText("/Subtype /Type0", true);
    doc.WriteText("/BaseFont /" + BaseName(), true);
    doc.WriteText("/Encoding /Identity-H", true);
    doc.WriteText("/DescendantFonts [" + std::to_string(descendant) + " 0 R]", true);
    doc.WriteText("/ToUnicode " + std::to_string(toUnicode) + " 0 R", true);
    doc.CloseDictionary();
    doc.EndObject();
}

TPDFFont& TPDFFonts::StandardFont(int index) {
    // Each standard index is created at most once; later calls return the same font.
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
        // A face found under another name (an alias such as Arial for Liberation Sans) is
        // found again under the name it was asked for.
        if (!f->FStandard && (UpperCase(f->FName) == upperName || f->FRequestedName == upperName) &&
            f->FStyle == style && f->FUnicode == unicode)
            return f.get();
    return nullptr;
}

TPDFFont& TPDFFonts::GetFont(const std::string& fontName, TFontStyles fontStyle, bool unicode) {
    const std::uint8_t style = FaceStyle(fontStyle);
    const std::string upper = UpperCase(fontName);
    // Standard families serve only single-byte text; Unicode text always goes to TrueType faces.
    if (!unicode) {
        static const struct {
            const char* name;
            int base;
            bool styled;
        } families[] = {{"HELVETICA", 0, true},
                        {"TIMES", 4, true},
                        {"COURIER", 8, true},
                        {"SYMBOL", 12, false},
                        {"ZAPFDINGBATS", 13, false}};
        for (const auto& f : families)
            if (upper == f.name) {
                static const int offset[] = {0, 1, 2, 3}; // none, bold, italic, both
                // Helvetica bold italic is 0+3 = index 3 and Times italic is 4+2 = 6; Symbol and
                // ZapfDingbats ignore the style.
                return StandardFont(f.base + (f.styled ? offset[style] : 0));
            }
        if (FDoc.EmulateStandardFont()) {
            if (upper == "ARIAL") return GetFont("Helvetica", fontStyle, false);
            if (upper == "TIMES NEW ROMAN") return GetFont("Times", fontStyle, false);
            if (upper == "COURIER NEW") return GetFont("Courier", fontStyle, false);
        }
    }
    // Searching under the requested name and style before resolving means a repeated request loads
    // nothing.
    if (TPDFFont* existing = FindTrueType(upper, style, unicode)) return *existing;
    std::string name = fontName;
    std::uint8_t resolved = style;
    // ResolveFontFace can change both the name and the style to what is installed.
    if (!ResolveFontFace(name, resolved)) {
        // Single-byte text falls back to Helvetica and Unicode text to Arial. When Arial itself
        // cannot be found the call raises, which ends the recursion.
        if (!unicode) return GetFont("Helvetica", fontStyle, false);
        if (upper == "ARIAL") throw TPDFException("No TrueType face is installed for Unicode text");
        return GetFont("Arial", fontStyle, true);
    }
    // When the installed face has another style, a font already made for that style is reused.
    if (resolved != style)
        if (TPDFFont* existing = FindTrueType(upper, resolved, unicode)) return *existing;
    auto font = std::make_unique<TPDFFont>();
    font->FUnicode = unicode;
    font->FName = name;
    font->FRequestedName = upper;
    font->FStyle = resolved;
    font->FSymbolic = upper == "WINGDINGS";
    font->FEmbed = true;
    // Names listed by NonEmbeddedFont are compared without case, and a matching font is written
    // without a font file.
    for (const std::string& excluded : FDoc.NonEmbeddedFont())
        if (UpperCase(excluded) == upper) font->FEmbed = false;
    font->LoadMetrics();
    FFonts.push_back(std::move(font));
    // The alias counts the TrueType fonts, this one included, across both Unicode and single-byte
    // fonts: the third becomes TT3.
    int trueTypeCount = 0;
    for (const auto& f : FFonts)
        trueTypeCount += !f->FStandard;
    FFonts.back()->FAlias = "TT" + std::to_string(trueTypeCount);
    return *FFonts.back();
}

void TPDFFonts::SaveAll() {
    // Fonts are written in creation order, and an unused font returns at once.
    for (auto& f : FFonts)
        f->Save(FDoc);
}

} // namespace folianth
