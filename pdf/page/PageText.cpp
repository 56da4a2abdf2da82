// Text on a page: font selection, text state, positioning, single-byte (code page 1252)
// text, decoration bars, measurement and automatic links over web and mail addresses.
// Fonts are selected at size 1 and every text matrix carries the font size, so one text
// space unit is one em.

#include "pdf/page/PDFPage.h"

#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "platform/CodePages.h"

#include <cmath>
#include <numbers>

namespace folianth {

namespace {
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// True when the style asks for an underline or a strike-out bar, the only two styles that make the
// show methods draw decoration.
bool Decorated(TFontStyles style) {
    return style.Contains(fsUnderline) || style.Contains(fsStrikeOut);
}

// Splits wide text into runs: units this accepts are written as single bytes through
// UnicodeToWinAnsi and the single-byte font, and all others go through the Unicode variant of the
// font.
bool IsSingleByte(char16_t c) {
    return IsWinAnsiChar(c);
}
} // namespace

void TPDFPage::SetActiveFont(const std::string& fontName, TFontStyles fontStyle, double fontSize,
                             std::uint8_t fontCharset) {
    // Only a change of name, style or size marks the font for reselection. A new charset on its
    // own changes nothing but how later text is handled: 0 keeps the single-byte path, and any
    // other value makes ShowText and RawTextWidth convert through that code page to UTF-16.
    if (fontName != FFontName || !(fontStyle == FFontStyle) || fontSize != FFontSize) {
        FFontName = fontName;
        FFontStyle = fontStyle;
        FFontSize = fontSize;
        FFontChanged = true;
        FFontUnicode = false;
    }
    // DEFAULT_CHARSET stands for the system's own, which here is ANSI.
    FFontCharset = fontCharset == 1 ? 0 : fontCharset;
}

void TPDFPage::RawSetCharacterSpacing(double spacing) {
    // A spacing that writes as the one in force changes nothing: advances given as floats
    // differ from the glyphs' widths by rounding alone.
    if (spacing == FCharSpacing || FormatReal(spacing) == FormatReal(FCharSpacing)) return;
    BeginText();
    AppendLine(FormatReal(spacing) + " Tc");
    // The cached value is what the width calculations add per character, so it has to match what
    // was written.
    FCharSpacing = spacing;
}

// Divides by FFactor to turn a spacing in page units into the units the text state is kept in. The
// fitting code calls RawSetCharacterSpacing directly with values that are already converted.
void TPDFPage::SetCharacterSpacing(double spacing) {
    RawSetCharacterSpacing(spacing / FFactor);
}

void TPDFPage::SetWordSpacing(double spacing) {
    const double value = spacing / FFactor;
    // An unchanged value writes no operator, so repeated calls cost nothing in the content stream.
    if (value == FWordSpacing) return;
    BeginText();
    AppendLine(FormatReal(value) + " Tw");
    FWordSpacing = value;
}

void TPDFPage::SetHorizontalScaling(double percent) {
    if (percent == FHorizScaling) return;
    BeginText();
    AppendLine(FormatReal(percent) + " Tz");
    FHorizScaling = percent;
}

void TPDFPage::SetTextRenderingMode(int mode) {
    // Written every time with no comparison to FRenderMode. The stored mode later decides how
    // DrawTextDecoration paints its bars.
    BeginText();
    AppendLine(std::to_string(mode) + " Tr");
    FRenderMode = mode;
}

// Selects the font lazily: only when the wish changed, the variant changed, or a graphics
// state restore dropped the selection.
void TPDFPage::ApplyFont(bool unicode) {
    // Returns early when nothing was invalidated and the loaded variant is the one asked for. The
    // unicode flag picks which variant GetFont returns for the same name and style.
    if (!FFontChanged && FFontUnicode == unicode) return;
    BeginText();
    FUseText = true;
    FCurrentFont = &FDoc.Fonts().GetFont(FFontName, FFontStyle, unicode);
    // Each font object is listed once in FUsedFonts, however often it is selected.
    if (std::find(FUsedFonts.begin(), FUsedFonts.end(), FCurrentFont) == FUsedFonts.end())
        FUsedFonts.push_back(FCurrentFont);
    AppendLine("/" + FCurrentFont->FAlias + " 1 Tf");
    FCurrentFont->FUsed = true;
    FFontChanged = false;
    FFontUnicode = unicode;
    FFontDepth = FGStateDepth;
}

// Gives the distance from a text's top down to its baseline as ascent (in thousandths of an em)
// times size / 1000. For example, ascent 900 at size 20 gives 18. It is zero in baseline mode,
// where the given point already is the baseline. While a font change is pending, it measures the
// font about to be selected rather than the stale FCurrentFont.
double TPDFPage::TextTopOffset() {
    if (FBaselineMode) return 0;
    const TPDFFont& font =
        FFontChanged ? FDoc.Fonts().GetFont(FFontName, FFontStyle, false) : *FCurrentFont;
    return font.GetAscent() * FFontSize / 1000.0;
}

void TPDFPage::RawSetTextMatrix(double x, double y, double angle) {
    BeginText();
    // The matrix rotates by the angle and scales by the font size together: for angle 0 and size
    // 12 it is [12 0 0 12 x y].
    const double a = Radians(angle), c = std::cos(a), s = std::sin(a), size = FFontSize;
    AppendOperator({c * size, s * size, -s * size, c * size, x, y}, "Tm");
    // Origin and angle are kept for DrawTextDecoration, which draws its bars from this point.
    FTextAngle = angle;
    FTextX = x;
    FTextY = y;
}

// The PDF origin of a text whose top-left corner (baseline start in baseline mode) is at
// page point (x, y), turned by orientation degrees.
std::pair<double, double> TPDFPage::TextOrigin(double x, double y, double orientation) {
    // At orientation 0 the baseline sits t below the top in PDF space. When the text is turned,
    // the same shift follows the rotated downward direction: at 90 degrees with t = 8, the origin
    // moves 8 in x and 0 in y.
    const double t = TextTopOffset();
    if (orientation == 0) return {ToPdfX(x), ToPdfY(y) - t};
    const double a = Radians(orientation);
    return {ToPdfX(x) + t * std::sin(a), ToPdfY(y) - t * std::cos(a)};
}

void TPDFPage::ShowText(std::string text) {
    FUseText = true;
    // Control bytes become spaces before any path is chosen, so the single-byte path and the
    // converted path both see the same text.
    for (char& c : text)
        if (std::uint8_t(c) < 32) c = ' ';
    // A charset other than ANSI converts the bytes through its code page and hands them to the
    // Unicode path, which may split the text between the two font variants.
    if (FFontCharset != 0) return ShowWideText(ToWide(text));
    ApplyFont(false);
    if (!FCurrentFont->FStandard)
        for (char& c : text)
            if (std::uint8_t(c) == 160) c = ' ';
    FCurrentFont->UseChars(text);
    FContent += '(';
    AppendEscaped(FContent, text);
    FContent += ") Tj\r\n";
    // The bar width is measured with the same text state the Tj used, so the bar spans the text
    // that was shown.
    if (Decorated(FFontStyle)) DrawTextDecoration(RawTextWidth(text));
}

void TPDFPage::ShowSpacedText(std::string text, const std::vector<double>& advances) {
    if (text.empty()) return;
    FUseText = true;
    // Scaling, word spacing and character spacing are reset so that only the Td moves after each
    // byte set the positions.
    SetHorizontalScaling(100);
    SetWordSpacing(0);
    SetCharacterSpacing(0);
    if (FFontCharset != 0) {
        // A double-byte code page gives fewer units than bytes: each keeps its own advance.
        std::vector<double> wideAdvances = advances;
        const std::u16string wide = ToWide(text);
        wideAdvances.resize(wide.size(), 0.0);
        return ShowSpacedWideText(wide, wideAdvances);
    }
    ApplyFont(false);
    if (!FCurrentFont->FStandard)
        for (char& c : text)
            if (std::uint8_t(c) == 160) c = ' ';
    FCurrentFont->UseChars(text);
    double total = 0;
    // Each Td moves from the start of the current line, not from the end of the glyph. So byte i+1
    // starts advances[i] em after byte i began, and the size-scaled matrix turns that em into page
    // distance.
    for (std::size_t i = 0; i < text.size(); ++i) {
        AppendLine("(" + EscapeString(text.substr(i, 1)) + ") Tj " + FormatReal(advances[i]) +
                   " 0 Td");
        total += advances[i];
    }
    // The advances are in em, so their sum times the size is the run's width. For example,
    // advances 0.5 and 0.6 at size 12 give a bar 13.2 long.
    if (Decorated(FFontStyle)) DrawTextDecoration(total * FFontSize);
}

// Sums the glyph widths in thousandths of an em and scales the total by size and horizontal
// scaling. It then adds word spacing for each space that is not the final byte, and character
// spacing for each byte except a final zero-width one. For example, "ab" with widths of 500 each
// at size 10 is 10; at 50 percent scaling it is 5; with 0.2 character spacing it is 5.4.
double TPDFPage::RawTextWidth(const std::string& text) {
    if (FHorizScaling <= 0 || text.empty()) return 0;
    if (FFontCharset != 0) return RawWideTextWidth(ToWide(text));
    // Uses the single-byte variant even when the Unicode one is loaded or a change is pending,
    // because the bytes are looked up as code page 1252 codes.
    const TPDFFont& font = (FFontChanged || FFontUnicode)
                               ? FDoc.Fonts().GetFont(FFontName, FFontStyle, false)
                               : *FCurrentFont;
    double w = 0;
    int counted = 0, spaces = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t b = std::uint8_t(text[i]);
        const int width = font.Width(b);
        w += width;
        const bool last = i + 1 == text.size();
        if (width != 0 || !last) ++counted;
        if (b == ' ' && !last) ++spaces;
    }
    double result = w * FFontSize / 1000.0;
    if (FHorizScaling != 100) result = result * FHorizScaling / 100.0;
    if (FWordSpacing > 0) result += spaces * FWordSpacing;
    if (FCharSpacing > 0) result += counted * FCharSpacing;
    return result;
}

double TPDFPage::GetTextWidth(const std::string& text) {
    // Converts back to page units, the inverse of the division in the spacing setters.
    return RawTextWidth(text) * FFactor;
}

// Underline and strike-out bars under or through the text just shown, from the last text
// matrix origin; painted as the text is (stroked in mode 1, filled and stroked in mode 2).
void TPDFPage::DrawTextDecoration(double width) {
    // Returns at once for plain styles, so callers may call it unconditionally.
    if (!Decorated(FFontStyle)) return;
    const double s = FFontSize, a = Radians(FTextAngle);
    // Bars are 5 percent of the size thick. At size 20 the underline runs from 1 to 2 units below
    // the baseline, and the strike-out runs from 5 to 6 units above it.
    if (FFontStyle.Contains(fsUnderline)) {
        if (FTextAngle == 0)
            RawRectangle(FTextX, FTextY - 0.05 * s, width, -0.05 * s);
        else
            RawRotatedRectangle(FTextX + 3 * std::sin(a), FTextY - 3 * std::cos(a), width,
                                -0.05 * s, FTextAngle);
    }
    if (FFontStyle.Contains(fsStrikeOut)) {
        if (FTextAngle == 0)
            RawRectangle(FTextX, FTextY + s / 4, width, 0.05 * s);
        else
            RawRotatedRectangle(FTextX - (s / 4) * std::sin(a), FTextY + (s / 4) * std::cos(a),
                                width, 0.05 * s, FTextAngle);
    }
    if (FRenderMode == 1)
        Stroke();
    else if (FRenderMode == 2)
        FillAndStroke();
    else
        Fill();
}

// Link annotations over the "http://", "ftp://" and "mailto:" addresses of a text just
// written at (x, y) with orientation 0. An address counts when it starts the text or
// follows a space, and runs to the next space. widthOf(from, count) gives the page-unit
// width of count bytes of the text from byte from (0-based). After a prefix inside a word,
// plain text goes on searching right after it, spaced text from the next space on.
void TPDFPage::CreateLinks(double x, double y, const std::string& text, bool spaced,
                           const std::function<double(std::size_t, std::size_t)>& widthOf) {
    // Matching is done on a lower-cased copy so the prefixes match in any case. The address itself
    // is cut from the original text and keeps its case.
    std::string lower = text;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char* const prefixes[] = {"http://", "ftp://", "mailto:"};
    const double t = TextTopOffset();
    for (const std::string prefix : prefixes) {
        // Positions here are 1-based, with 0 meaning no match, as the d - 1 indexing and the loop
        // test use them. The variable mark is where spaced text resumes its search for a space.
        int d = PosFrom(prefix, lower, 1);
        int mark = 1;
        while (d != 0) {
            // A match preceded by anything but a space lies inside a word and makes no link.
            if (d > 1 && lower[std::size_t(d - 2)] != ' ') {
                if (!spaced) {
                    d = PosFrom(prefix, lower, d + int(prefix.size()));
                    continue;
                }
                const int space = PosFrom(" ", lower, mark);
                if (space == 0) break;
                mark = space + 1;
                d = PosFrom(prefix, lower, mark);
                continue;
            }
            int e = PosFrom(" ", lower, d + 1);
            const std::size_t length =
                e == 0 ? text.size() - std::size_t(d - 1) : std::size_t(e - d);
            const std::string url = text.substr(std::size_t(d - 1), length);
            // With no space left, e becomes the text's length. The next search then starts at the
            // last character, where no prefix fits, and the loop ends.
            if (e == 0) e = int(lower.size());
            mark = e;
            // The box starts after the width of the bytes before the address and is as wide as the
            // address, both measured by the caller's widthOf.
            const double left = x + widthOf(0, std::size_t(d - 1));
            const double right = left + widthOf(std::size_t(d - 1), length);
            // In baseline mode the box spans one font size from the baseline point y. Otherwise it
            // spans from y by the ascent. All four coordinates are truncated to whole units.
            const double bottom = FBaselineMode ? y - FFontSize * FFactor : y + t * FFactor;
            SetURL(int(left), int(y), int(right), int(bottom), url);
            d = PosFrom(prefix, lower, e);
        }
    }
}

// --- Unicode text ----------------------------------------------------------------------------

std::u16string TPDFPage::ToWide(const std::string& text) const {
    // Converts through the code page of FFontCharset and throws TPDFException whenever the result
    // has no units.
    std::u16string wide = CodePageToUTF16(text, CharSetToCodePage(FFontCharset));
    if (wide.empty()) throw TPDFException("Cannot convert text to unicode");
    return wide;
}

// Turns page-unit advances into em: divide by FFactor to get PDF units, then by the size. For
// example, 12 with FFactor 1 at size 10 is 1.2 em.
std::vector<double> TPDFPage::ToEm(const float* advances, int count) const {
    std::vector<double> em(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        em[std::size_t(i)] = advances[i] / FFactor / FFontSize;
    return em;
}

// Writes the text as alternating runs. Units IsSingleByte accepts go out as a literal byte string
// through the single-byte font; the others go out as hex of the codes UseChar returns from the
// Unicode font. Each switch closes the open run and reselects the font before the next unit is
// added.
void TPDFPage::ShowWideText(std::u16string text) {
    if (text.empty()) return;
    for (char16_t& c : text)
        if (c == 0xA0) c = 0x20;
    FUseText = true;
    const bool decorate = Decorated(FFontStyle);
    double widthSum = 0;
    int counted = 0, spaces = 0;
    std::string bytes, hex;
    // The first run's variant comes from the first unit, and the font is selected for it before
    // the loop starts.
    bool singleByte = IsSingleByte(text[0]);
    auto writeRun = [&] {
        if (singleByte) {
            FCurrentFont->UseChars(bytes);
            AppendLine("(" + EscapeString(bytes) + ") Tj");
        } else {
            AppendLine("<" + hex + "> Tj");
        }
        bytes.clear();
        hex.clear();
    };
    ApplyFont(!singleByte);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsSingleByte(c) != singleByte) {
            writeRun();
            singleByte = !singleByte;
            ApplyFont(!singleByte);
        }
        int width;
        if (singleByte) {
            const std::uint8_t b = UnicodeToWinAnsi(c);
            bytes += char(b);
            width = FCurrentFont->Width(b);
            if (b == ' ' && i + 1 < text.size()) ++spaces;
        } else {
            hex += WordToHex(FCurrentFont->FTTFData->UseChar(c));
            width = FCurrentFont->FTTFData->GetCharWidth(c);
        }
        // Widths and counts follow RawTextWidth's rules and are used only for the decoration bar.
        widthSum += width;
        if (width != 0 || i + 1 < text.size()) ++counted;
    }
    writeRun();
    if (!decorate) return;
    double width = widthSum * FFontSize / 1000.0;
    if (FHorizScaling != 100) width = width * FHorizScaling / 100.0;
    if (FWordSpacing > 0) width += spaces * FWordSpacing;
    if (FCharSpacing > 0) width += counted * FCharSpacing;
    DrawTextDecoration(width);
}

// Runs of one variant fitted to the requested advances: the difference between requested
// and natural advances is spread evenly with character spacing; a character whose own
// advance differs by more than 0.1 em ends its run, and the next run starts at the exact
// accumulated advance.
void TPDFPage::ShowSpacedWideText(std::u16string text, const std::vector<double>& advances) {
    if (text.empty()) return;
    // Word spacing is cleared because the fitting below puts every adjustment into character
    // spacing.
    SetWordSpacing(0);
    for (char16_t& c : text)
        if (c == 0xA0) c = 0x20;
    FUseText = true;
    std::size_t i = 0;
    for (;;) {
        // Each pass of the outer loop writes one run of a single variant.
        const bool singleByte = IsSingleByte(text[i]);
        ApplyFont(!singleByte);
        double natural = 0, requested = 0;
        int k = 0;
        bool mismatch = false;
        std::string run;
        while (i < text.size() && IsSingleByte(text[i]) == singleByte) {
            const char16_t c = text[i];
            double w;
            if (singleByte) {
                std::uint8_t b = UnicodeToWinAnsi(c);
                // Control codes are written as spaces, as ShowText does for bytes.
                if (b < 32) b = ' ';
                w = FCurrentFont->Width(b) / 1000.0;
                FCurrentFont->UseChar(b);
                run += char(b);
            } else {
                w = FCurrentFont->FTTFData->GetCharWidth(c) / 1000.0;
                run += WordToHex(FCurrentFont->FTTFData->UseChar(c));
            }
            // Natural widths include horizontal scaling so they compare with the advances at the
            // same scale.
            if (FHorizScaling != 100) w = w * FHorizScaling / 100.0;
            const double advance = advances[i];
            // Three units each 0.5 em wide but asked for 0.52 em stay in one run, and that run
            // gets a spacing of (1.56 - 1.5) / 3 = 0.02.
            if (std::fabs(w - advance) <= 0.1) {
                natural += w;
                requested += advance;
                ++i;
                ++k;
                continue;
            }
            // A unit off by more than 0.1 em still joins the run, shown last with the spacing
            // fitted to the units before it. Its advance is added to requested, so the Td below
            // starts the next run exactly where the request puts it.
            if (k > 0) RawSetCharacterSpacing((requested - natural) / k);
            requested += advance;
            ++i;
            ++k;
            mismatch = true;
            break;
        }
        if (!mismatch && k > 0) RawSetCharacterSpacing((requested - natural) / k);
        AppendLine(singleByte ? "(" + EscapeString(run) + ") Tj" : "<" + run + "> Tj");
        if (i >= text.size()) break;
        // Td moves from the start of the current run by its requested total, so no error inside a
        // run carries into the next one.
        AppendLine(FormatReal(requested) + " 0 Td");
    }
    if (Decorated(FFontStyle)) {
        double total = 0;
        for (double a : advances)
            total += a;
        // The bar spans the requested advances, not the natural widths.
        DrawTextDecoration(total * FFontSize);
    }
}

void TPDFPage::ShowGlyphs(const std::uint16_t* glyphs, int count,
                          const std::vector<double>* advances) {
    if (count <= 0) return;
    FUseText = true;
    ApplyFont(true);
    TTTFData& data = *FCurrentFont->FTTFData;
    if (!advances) {
        std::string hex;
        double width = 0;
        int spaces = 0;
        for (int i = 0; i < count; ++i) {
            // Glyph ids are written straight into the hex string. Each id's record in the font
            // data is marked used and supplies the glyph's width.
            TTTFData::Char& record = data.FindByGlyph(glyphs[i]);
            record.Used = true;
            hex += WordToHex(glyphs[i]);
            width += record.Width;
            // Spaces are recognised through the character the glyph record maps back to.
            if (record.Char == ' ') ++spaces;
        }
        AppendLine("<" + hex + "> Tj");
        double total = width * FFontSize / 1000.0;
        if (FHorizScaling != 100) total = total * FHorizScaling / 100.0;
        if (FWordSpacing > 0) total += spaces * FWordSpacing;
        if (FCharSpacing > 0) total += count * FCharSpacing;
        // DrawTextDecoration returns on its own for undecorated styles.
        DrawTextDecoration(total);
        return;
    }
    SetWordSpacing(0);
    int i = 0;
    for (;;) {
        double natural = 0, requested = 0;
        int k = 0;
        bool mismatch = false;
        std::string run;
        while (i < count) {
            TTTFData::Char& record = data.FindByGlyph(glyphs[i]);
            record.Used = true;
            run += WordToHex(glyphs[i]);
            double w = record.Width / 1000.0;
            if (FHorizScaling != 100) w = w * FHorizScaling / 100.0;
            const double advance = (*advances)[std::size_t(i)];
            // i and k advance before the comparison, so on a mismatch k - 1 is the number of
            // glyphs that matched, the same divisor ShowSpacedWideText uses. A mismatch on a run's
            // first glyph leaves the character spacing as it was.
            ++i;
            ++k;
            if (std::fabs(w - advance) <= 0.1) {
                natural += w;
                requested += advance;
                continue;
            }
            if (k > 1) RawSetCharacterSpacing((requested - natural) / (k - 1));
            requested += advance;
            mismatch = true;
            break;
        }
        if (!mismatch && k > 0) RawSetCharacterSpacing((requested - natural) / k);
        AppendLine("<" + run + "> Tj");
        if (i >= count) break;
        AppendLine(FormatReal(requested) + " 0 Td");
    }
    double total = 0;
    for (double a : *advances)
        total += a;
    DrawTextDecoration(total * FFontSize);
}

double TPDFPage::RawWideTextWidth(const std::u16string& text) {
    if (text.empty()) return 0;
    // Each font variant is looked up at most once, and only when a unit needs it. FCurrentFont is
    // reused when it already is that variant and no change is pending. Counting follows
    // RawTextWidth.
    TPDFFont* single = nullptr;
    TPDFFont* unicode = nullptr;
    double w = 0;
    int counted = 0, spaces = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool last = i + 1 == text.size();
        int width;
        if (IsSingleByte(c)) {
            if (!single)
                single = (FFontChanged || FFontUnicode)
                             ? &FDoc.Fonts().GetFont(FFontName, FFontStyle, false)
                             : FCurrentFont;
            const std::uint8_t b = UnicodeToWinAnsi(c);
            width = single->Width(b);
            if (b == ' ' && !last) ++spaces;
        } else {
            if (!unicode)
                unicode = (FFontChanged || !FFontUnicode)
                              ? &FDoc.Fonts().GetFont(FFontName, FFontStyle, true)
                              : FCurrentFont;
            width = unicode->FTTFData->GetCharWidth(c);
        }
        w += width;
        if (width != 0 || !last) ++counted;
    }
    double result = w * FFontSize / 1000.0;
    if (FHorizScaling != 100) result = result * FHorizScaling / 100.0;
    if (FWordSpacing > 0) result += spaces * FWordSpacing;
    if (FCharSpacing > 0) result += counted * FCharSpacing;
    return result;
}

double TPDFPage::GetWideTextWidth(const char16_t* text, int len) {
    // A negative length counts as empty. The result goes through FromPdfX rather than being
    // multiplied by FFactor.
    return FromPdfX(RawWideTextWidth(std::u16string(text, std::size_t(std::max(0, len)))));
}

// The low byte of every unit: where the link prefixes are searched in UTF-16 text.
static std::string LowBytes(const char16_t* text, int len) {
    std::string low;
    // There is one byte per unit, so byte positions equal unit positions for the widthOf that
    // CreateLinks calls.
    for (int i = 0; i < len; ++i)
        low += char(text[i] & 0xFF);
    return low;
}

void TPDFPage::WideTextOut(double x, double y, double orientation, const char16_t* text, int len) {
    if (len <= 0) return;
    const auto [px, py] = TextOrigin(x, y, orientation);
    RawSetTextMatrix(px, py, orientation);
    ShowWideText(std::u16string(text, std::size_t(len)));
    // Links are made only for unrotated text, when the document asks for them and the page is not
    // a watermark.
    if (orientation == 0 && FDoc.AutoCreateURL() && !FIsWatermark) {
        const std::string low = LowBytes(text, len);
        CreateLinks(x, y, low, true, [&](std::size_t from, std::size_t count) {
            // The width before an address is measured on the UTF-16 units; the address's own width
            // is measured on its low bytes through the single-byte measure.
            if (from == 0) return GetWideTextWidth(text, int(count));
            return GetTextWidth(low.substr(from, count));
        });
    }
}

void TPDFPage::SpacedWideTextOut(double x, double y, double orientation, const char16_t* text,
                                 int len, const float* advances) {
    if (!advances) return WideTextOut(x, y, orientation, text, len);
    if (len <= 0) return;
    const auto [px, py] = TextOrigin(x, y, orientation);
    RawSetTextMatrix(px, py, orientation);
    ShowSpacedWideText(std::u16string(text, std::size_t(len)), ToEm(advances, len));
    if (orientation == 0 && FDoc.AutoCreateURL() && !FIsWatermark)
        CreateLinks(x, y, LowBytes(text, len), true, [&](std::size_t from, std::size_t count) {
            // Link widths sum the caller's page-unit advances, so each box follows the positions
            // actually used for the text.
            double sum = 0;
            for (std::size_t i = from; i < from + count; ++i)
                sum += advances[i];
            return sum;
        });
}

void TPDFPage::GlyphTextOut(double x, double y, double orientation, const std::uint16_t* glyphs,
                            int count, const float* advances) {
    if (count <= 0) return;
    const auto [px, py] = TextOrigin(x, y, orientation);
    RawSetTextMatrix(px, py, orientation);
    // Glyph output makes no links, with or without advances.
    if (!advances) return ShowGlyphs(glyphs, count, nullptr);
    const std::vector<double> em = ToEm(advances, count);
    ShowGlyphs(glyphs, count, &em);
}

void TPDFPage::TextOut(double x, double y, double orientation, const std::string& text) {
    if (text.empty()) return;
    const auto [px, py] = TextOrigin(x, y, orientation);
    RawSetTextMatrix(px, py, orientation);
    ShowText(text);
    if (orientation == 0 && FDoc.AutoCreateURL() && !FIsWatermark)
        CreateLinks(x, y, text, false, [&](std::size_t from, std::size_t count) {
            return GetTextWidth(text.substr(from, count));
        });
}

void TPDFPage::SpacedTextOut(double x, double y, double orientation, const std::string& text,
                             const float* advances) {
    if (!advances) return TextOut(x, y, orientation, text);
    if (text.empty()) return;
    // The same conversion as ToEm, applied per byte.
    std::vector<double> em(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        em[i] = advances[i] / FFactor / FFontSize;
    const auto [px, py] = TextOrigin(x, y, orientation);
    RawSetTextMatrix(px, py, orientation);
    ShowSpacedText(text, em);
    if (orientation == 0 && FDoc.AutoCreateURL() && !FIsWatermark)
        CreateLinks(x, y, text, true, [&](std::size_t from, std::size_t count) {
            double sum = 0;
            for (std::size_t i = from; i < from + count; ++i)
                sum += advances[i];
            return sum;
        });
}

} // namespace folianth
