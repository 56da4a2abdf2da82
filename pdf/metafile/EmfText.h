#pragma once
// The handlers of the text records (EMR_EXTTEXTOUTW, EMR_EXTTEXTOUTA, EMR_SMALLTEXTOUT):
// one object per record, working on the converter's state. The text becomes the page's
// Unicode text operations in a font chosen from the metafile's logical font, placed by the
// record's alignment, with its background box and clipping rectangle.

#include "pdf/metafile/EMWParser.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folianth {

class TTextShaper;

// The face the converter sets a logical font in, and the character sets it goes with.
struct TFaceChoice {
    std::string Name;
    std::uint8_t Charset = 0;     // the page font's
    std::uint8_t FontCharSet = 0; // the logical font's, as the converter reads its text
    bool Standard = false;        // Helvetica in the ANSI set: a standard font, no face
};
TFaceChoice ChooseFace(const TLogFont& font);

class TEmfTextOut {
public:
    explicit TEmfTextOut(TEMWParser& parser);
    // Plays one of the three text records. Raises EEmfRecordError for a field outside the
    // record (before anything is drawn), Exception for a font that cannot be used.
    void Play(const emf::TEmfRecord& r);

private:
    // A record's text: characters, or glyph indices of the page's Unicode font, with the
    // advance of each (logical units) when the record gives them.
    struct TText {
        std::u16string Chars;
        std::vector<std::uint16_t> Glyphs;
        std::vector<double> Dx;
        bool GlyphMode = false;
        int Count() const { return int(GlyphMode ? Glyphs.size() : Chars.size()); }
    };
    // Where the page is to place a text: its top-left corner, or the start of its baseline.
    struct TPlacement {
        double X = 0, Y = 0;
        bool Baseline = false;
    };

    void ExtTextOut(const emf::TEmfRecord& r, bool wide);
    void SmallTextOut(const emf::TEmfRecord& r);

    TEMWParser::TTextState& State();
    void SelectFont();
    void CoverText(const TText& text);
    void ReorderText(TText& text);
    TTextShaper& Shaper();
    std::u16string DecodeAnsi(std::span<const std::uint8_t> bytes, std::vector<double>& dx) const;

    void EmitFillFromText(bool force);
    void EmitFillFromBk();
    bool OpenTextClip(const emf::TRectL& rect, bool fill);
    bool BackgroundAndClip(const emf::TRectL& rect, std::uint32_t options, bool hasText);
    void CloseTextClip(bool opened, TColorRef lastFill);

    double WorldHeightScale() const;
    double WorldTurn() const;
    double AdvanceScale() const;
    double HeightScale() const;
    double Orientation() const;
    double NaturalWidth(const TText& text);
    static TText LastOf(const TText& text);
    emf::TPointL StartPoint(emf::TPointL reference, double width, double turn);
    TPlacement Place(TExtPoint at, double width, int hAlign, int vAlign, double turn) const;
    void Output(const TPlacement& at, double turn, const TText& text,
                const std::vector<float>& advances);

    TEMWParser& P;
    TPDFPage& FPage;
};

} // namespace folianth
