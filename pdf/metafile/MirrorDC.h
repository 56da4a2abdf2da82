#pragma once
// The device context that the metafile converter keeps beside the page: it holds what a
// Windows device context would hold while a metafile plays (the object table, the selected
// pen, brush and font, the mapping, the world transform, the text and fill settings) so that
// the converter can ask for it back after a RestoreDC, and answers the font questions
// (face, text metrics) through the font service. Nothing is ever drawn here.
//
// The state is one value (TDCState) that SaveDC copies onto a stack and RestoreDC takes
// back; objects are selected by copy, so deleting a selected object leaves the selection
// as it was, which is what the system shows too.

#include "platform/EmfFormat.h"
#include "platform/EmfMapping.h"
#include "platform/Metafile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace folianth::emf {

struct TLogPen {
    TLogPen() = default;
    TLogPen(std::uint32_t style, std::int32_t width, TColorRef colour)
        : Style(style), Width(width), Colour(colour) {}
    std::uint32_t Style = PS_SOLID; // PS_* (the low four bits of the recorded style)
    std::int32_t Width = 0;         // logical units; 0 is the thinnest line
    TColorRef Colour = 0;
    // Geometric pens (made by EMR_EXTCREATEPEN with PS_GEOMETRIC) have their own end caps,
    // joins and dash lengths; the other pens draw round-ended lines.
    bool Geometric = false;
    std::uint32_t EndCap = 0;              // PS_ENDCAP_* bits
    std::uint32_t Join = 0;                // PS_JOIN_* bits
    std::vector<std::uint32_t> UserDashes; // PS_USERSTYLE: dash and gap lengths
    bool operator==(const TLogPen&) const = default;
};

struct TLogBrush {
    std::uint32_t Style = BS_SOLID;
    TColorRef Colour = 0xFFFFFF;
    std::uint32_t Hatch = 0;
    bool operator==(const TLogBrush&) const = default;
};

enum class TObjectKind { Pen, Brush, Font };

struct TExtent {
    std::int32_t X = 1, Y = 1;
    bool operator==(const TExtent&) const = default;
};
struct TOrigin {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TOrigin&) const = default;
};

// Everything SaveDC keeps. The defaults are those of a fresh device context.
struct TDCState {
    TLogPen Pen;     // BLACK_PEN
    TLogBrush Brush; // WHITE_BRUSH
    TLogFont Font;   // SYSTEM_FONT (see StockFont)
    TDeviceMapping Mapping;
    std::uint32_t TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    std::uint32_t ArcDirection = AD_COUNTERCLOCKWISE;
    std::uint32_t BkMode = OPAQUE;
    TColorRef BkColor = 0xFFFFFF;
    TColorRef TextColor = 0;
    std::uint32_t PolyFillMode = ALTERNATE;
    std::uint32_t StretchBltMode = 1; // BLACKONWHITE
    // Which clip is in force: the number the converter gave it when it opened it; 0 none.
    std::uint32_t Clip = 0;
};

// GetTextMetrics' answers that the converter uses, in logical units.
struct TTextMetric {
    int Height = 0, Ascent = 0, Descent = 0, InternalLeading = 0;
    double AveCharWidth = 0; // of the face at its own proportions
};

// The stock objects by number: brushes 0..5, pens 6..8, fonts 10..14, 16 and 17; nothing
// for the others.
std::optional<TLogBrush> StockBrush(std::uint32_t stock);
std::optional<TLogPen> StockPen(std::uint32_t stock);
std::optional<TLogFont> StockFont(std::uint32_t stock);

// A face name between UTF-16 (as records carry it) and UTF-8 (as the font service takes
// it); what cannot be decoded becomes U+FFFD.
std::string FaceNameUTF8(const std::u16string& face);
std::u16string FaceNameUTF16(const std::string& face);

class TMirrorDC {
public:
    // A fresh device context with an empty object table of `tableSize` entries (entry 0
    // stands for the metafile itself and never holds an object).
    explicit TMirrorDC(std::size_t tableSize = 1);

    const TDCState& State() const { return FState; }
    std::size_t TableSize() const { return FTableSize; }

    // --- object table: an index outside the table, or 0, is refused (false) ------------
    bool CreatePen(std::uint32_t index, const TLogPen& pen);
    bool CreateBrush(std::uint32_t index, const TLogBrush& brush);
    bool CreateFont(std::uint32_t index, const TLogFont& font);
    bool DeleteObject(std::uint32_t index);
    // Selects the object at `index`; its kind, or nothing when the entry is empty.
    std::optional<TObjectKind> SelectObject(std::uint32_t index);
    // Selects a stock object; its kind, or nothing for a number that is no pen, brush or
    // font.
    std::optional<TObjectKind> SelectStockObject(std::uint32_t stock);

    // --- mapping: the system's rules, as the recorder applies them; what the system
    // refuses (an unknown mode, a zero extent, a singular transform) is refused here and
    // changes nothing ---------------------------------------------------------------------
    bool SetMapMode(std::uint32_t mode);
    bool SetWindowExt(std::int32_t x, std::int32_t y);
    bool SetViewportExt(std::int32_t x, std::int32_t y);
    void SetWindowOrg(std::int32_t x, std::int32_t y);
    void SetViewportOrg(std::int32_t x, std::int32_t y);
    bool ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                        std::int32_t yDenom);
    bool ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                          std::int32_t yDenom);

    bool SetWorldTransform(const TXForm& xform);
    bool ModifyWorldTransform(const TXForm& xform, std::uint32_t mode);

    // The mapping as the system reports it: in the ISOTROPIC mode the viewport extent is
    // the one narrowed to a single scale on both axes.
    std::uint32_t MapMode() const { return FState.Mapping.MapMode(); }
    TOrigin WindowOrg() const;
    TOrigin ViewportOrg() const;
    TExtent WindowExt() const;
    TExtent ViewportExt() const;
    const TXForm& World() const { return FState.Mapping.World(); }

    // --- saved states --------------------------------------------------------------------
    // The number of the state saved (1 for the first); 0, with nothing saved, beyond
    // MaxSavedStates levels.
    int SaveDC();
    // Real files nest a few levels; without a bound a file of nothing but SaveDC records
    // would make a copy of the state (some 300 bytes) for each 8 bytes it holds.
    static constexpr std::size_t MaxSavedStates = 1024;
    // Negative: that many states back (-1 the last saved); positive: the state that SaveDC
    // numbered so. Refused, with nothing changed, for 0 or a state that is not saved.
    bool RestoreDC(std::int32_t which);

    // --- settings ------------------------------------------------------------------------
    void SetTextAlign(std::uint32_t flags) { FState.TextAlign = flags; }
    void SetArcDirection(std::uint32_t direction);
    void SetBkMode(std::uint32_t mode) { FState.BkMode = mode; }
    void SetBkColor(TColorRef colour) { FState.BkColor = colour; }
    void SetTextColor(TColorRef colour) { FState.TextColor = colour; }
    void SetPolyFillMode(std::uint32_t mode) { FState.PolyFillMode = mode; }
    void SetStretchBltMode(std::uint32_t mode) { FState.StretchBltMode = mode; }
    void SetClip(std::uint32_t clip) { FState.Clip = clip; }

    // --- the selected font -----------------------------------------------------------------
    // The name of the installed face that shows the selected font: the face itself, the
    // face its name is an alias of, or the stand-in for faces that are not installed.
    std::string TextFace() const;
    TTextMetric TextMetrics() const;

private:
    using TLogObject = std::variant<TLogPen, TLogBrush, TLogFont>;
    bool Store(std::uint32_t index, TLogObject object);
    std::optional<TObjectKind> Select(const TLogObject& object);
    struct TResolvedFace {
        std::string Name;            // empty when not even the stand-in is installed
        int Ascent = 0, Descent = 0; // 1/1000 em
        int AvgCharWidth = 0;        // 1/1000 em
    };
    // The installed face for the selected font, remembered per name and style.
    const TResolvedFace& ResolvedFace() const;

    TDCState FState;
    std::vector<TDCState> FSaved;
    // The metafile's object table; an empty entry holds nothing.
    // Entries are made as objects are created: a header may claim 65,535 handles and use
    // three, and a table of empty entries that size costs megabytes per metafile.
    std::size_t FTableSize;
    std::vector<std::optional<TLogObject>> FHandles;
    mutable std::map<std::pair<std::u16string, std::uint8_t>, TResolvedFace> FFaces;
};

} // namespace folianth::emf
