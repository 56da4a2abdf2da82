#pragma once
// The document's font registry. A page's font request (face name, style, single-byte or
// Unicode) becomes a TPDFFont, created on first use; the registry holds the metrics pages
// need to measure text, and at the end each font some page selected writes its objects.

#include "pdf/EnumSet.h"
#include "pdf/truetype/TTFData.h"
#include "platform/FontService.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

class TPDFDocument;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;

class TPDFFont {
public:
    // Marks the bytes of text as shown (single-byte TrueType fonts only).
    void UseChars(std::string_view text);
    void UseChar(std::uint8_t ch);
    int GetAscent() const;
    // Advance of a byte code in 1/1000 em.
    int Width(std::uint8_t code) const;
    void Save(TPDFDocument& doc);
    // Measures the TrueType face (and reads its tables for a Unicode font).
    void LoadMetrics();
    // "Times New Roman" bold gives Times#20New#20Roman#20Bold.
    std::string BaseName() const;
    // The TrueType program embedded for the characters used so far (the subset the
    // document writes); empty when there is nothing to embed yet.
    std::vector<std::uint8_t> FontProgram();

    int FObjectNumber = -1;
    std::string FName;
    std::string FRequestedName; // upper case; the name asked for, when the face's differs
    std::uint8_t FStyle = 0;    // 1 bold, 2 italic
    bool FUnicode = false;
    bool FStandard = false;
    std::string FAlias;
    std::uint8_t FStdIndex = 0;
    std::array<int, 256> FWidths{};
    int FAscent = 0, FDescent = 0;
    bool FEmbed = false;
    std::array<bool, 256> FUsedChars{};
    std::uint8_t FFirstChar = 255, FLastChar = 0;
    bool FUsed = false;
    bool FSymbolic = false;
    bool FFixedPitch = false;
    TFaceMetrics FMetrics;
    std::unique_ptr<TTTFData> FTTFData;

private:
    int SaveFontFile(TPDFDocument& doc);
    int SaveDescriptor(TPDFDocument& doc, int fontFile);
    void SaveSingleByte(TPDFDocument& doc, int descriptor);
    void SaveType0(TPDFDocument& doc, int descriptor);
    void SaveStandard(TPDFDocument& doc);
};

class TPDFFonts {
public:
    explicit TPDFFonts(TPDFDocument& doc) : FDoc(doc) {}
    TPDFFont& GetFont(const std::string& fontName, TFontStyles fontStyle, bool unicode);
    int Count() const { return int(FFonts.size()); }
    TPDFFont& Items(int index) const { return *FFonts.at(std::size_t(index)); }
    void Clear() { FFonts.clear(); }
    void SaveAll();

private:
    TPDFFont& StandardFont(int index);
    TPDFFont* FindTrueType(const std::string& upperName, std::uint8_t style, bool unicode) const;

    TPDFDocument& FDoc;
    std::vector<std::unique_ptr<TPDFFont>> FFonts;
};

} // namespace folianth
