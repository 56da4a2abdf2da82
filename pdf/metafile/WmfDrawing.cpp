// The WMF records that draw lines, shapes and text. Coordinates are 16-bit and stored in
// the reverse order of the call's arguments: y before x, bottom-right before top-left.

#include "pdf/metafile/WmfFormat.h"
#include "pdf/metafile/WmfPlayer.h"
#include "pdf/pdfUtils.h"
#include "platform/CodePages.h"
#include "platform/EmfFormat.h"

namespace folianth::wmf {

namespace {

// `count` points (x, y) from byte `offset`, checked against the record first.
std::vector<TEmfPoint> Points(const TWmfRecord& r, std::size_t offset, std::size_t count) {
    r.Bytes(offset, count * 4);
    std::vector<TEmfPoint> points(count);
    for (std::size_t i = 0; i < count; ++i)
        points[i] = {r.I16(offset / 2 + 2 * i), r.I16(offset / 2 + 2 * i + 1)};
    return points;
}

// The shape records' box: left, top, right, bottom from the last word back.
struct TBox {
    std::int32_t Left, Top, Right, Bottom;
};
TBox BoxAt(const TWmfRecord& r, std::size_t word) {
    return {r.I16(word + 3), r.I16(word + 2), r.I16(word + 1), r.I16(word)};
}

// Whether `byte` starts a two-byte character in a double-byte code page.
bool IsLeadByte(int codePage, std::uint8_t byte) {
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    case 1361:
        return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) ||
               (byte >= 0xE0 && byte <= 0xF9);
    default:
        return false;
    }
}

// The advance of each character from the advances of its bytes: a two-byte character
// moves by the sum of both.
std::vector<std::int32_t> CharacterAdvances(std::string_view bytes, int codePage,
                                            const std::vector<std::int32_t>& dx) {
    std::vector<std::int32_t> advances;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::int32_t advance = dx[i];
        if (IsLeadByte(codePage, std::uint8_t(bytes[i])) && i + 1 < bytes.size())
            advance += dx[++i];
        advances.push_back(advance);
    }
    return advances;
}

std::string_view Chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t Padded(std::size_t length) {
    return (length + 1) / 2 * 2;
}

} // namespace

// Text bytes are in the code page of the selected font's character set: the wide record
// carries them converted, with each character's advance the sum of its bytes' ones. Where
// the bytes are glyph codes (symbol and OEM fonts) or the code page does not take them
// all, the bytes go into EXTTEXTOUTA as they are, one advance a byte, for the converter
// to read with the font's character set.
void TWmfPlayer::Text(TMetafileCanvas::TTextCall call, std::string_view bytes,
                      const std::vector<std::int32_t>& dx) {
    if (CharSet() != SYMBOL_CHARSET && CharSet() != OEM_CHARSET) {
        const int codePage = CharSetToCodePage(CharSet());
        const std::u16string text = CodePageToUTF16(bytes, codePage);
        if (bytes.empty() || !text.empty()) {
            call.Dx = dx.empty() ? DeviceAdvances(text) : CharacterAdvances(bytes, codePage, dx);
            if (call.Dx.empty() || call.Dx.size() == text.size()) {
                FCanvas.ExtTextOut(call, text);
                return;
            }
        }
    }
    call.Dx = dx;
    FCanvas.ExtTextOutA(call, bytes);
}

TOutcome TWmfPlayer::PlayDrawing(const TWmfRecord& r) {
    switch (r.Function()) {
    case META_MOVETO:
        FCanvas.MoveTo(r.I16(1), r.I16(0));
        break;
    case META_LINETO:
        FCanvas.LineTo(r.I16(1), r.I16(0));
        break;
    case META_POLYLINE:
    case META_POLYGON: {
        const std::int16_t count = r.I16(0);
        if (count < 0) throw EWmfRecordError("Negative point count");
        const std::vector<TEmfPoint> points = Points(r, 2, std::size_t(count));
        if (r.Function() == META_POLYLINE)
            FCanvas.Polyline(points);
        else
            FCanvas.Polygon(points);
        break;
    }
    case META_POLYPOLYGON: {
        // The polygon count, each polygon's point count, then all the points.
        const std::uint16_t polygons = r.U16(0);
        r.Require(1 + std::size_t(polygons));
        std::size_t total = 0;
        for (std::size_t i = 0; i < polygons; ++i)
            total += r.U16(1 + i);
        std::size_t offset = 2 + 2 * std::size_t(polygons);
        r.Bytes(offset, total * 4);
        std::vector<std::vector<TEmfPoint>> figures;
        for (std::size_t i = 0; i < polygons; ++i) {
            const std::size_t count = r.U16(1 + i);
            figures.push_back(Points(r, offset, count));
            offset += count * 4;
        }
        FCanvas.PolyPolygon(figures);
        break;
    }
    case META_RECTANGLE: {
        const TBox b = BoxAt(r, 0);
        FCanvas.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
        break;
    }
    case META_ELLIPSE: {
        const TBox b = BoxAt(r, 0);
        FCanvas.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
        break;
    }
    case META_ROUNDRECT: {
        // Corner height and width, then the box.
        const TBox b = BoxAt(r, 2);
        FCanvas.RoundRect(b.Left, b.Top, b.Right, b.Bottom, r.I16(1), r.I16(0));
        break;
    }
    case META_ARC:
    case META_CHORD:
    case META_PIE: {
        // The end point, the start point, then the box.
        const TBox b = BoxAt(r, 4);
        const TEmfPoint start{r.I16(3), r.I16(2)}, end{r.I16(1), r.I16(0)};
        if (r.Function() == META_ARC)
            FCanvas.Arc(b.Left, b.Top, b.Right, b.Bottom, start, end);
        else if (r.Function() == META_CHORD)
            FCanvas.Chord(b.Left, b.Top, b.Right, b.Bottom, start, end);
        else
            FCanvas.Pie(b.Left, b.Top, b.Right, b.Bottom, start, end);
        break;
    }
    case META_SETPIXEL:
        FCanvas.SetPixel(r.I16(3), r.I16(2), r.U32(0));
        break;
    case META_FLOODFILL:
        FCanvas.ExtFloodFill(r.I16(3), r.I16(2), r.U32(0), FLOODFILLBORDER);
        break;
    case META_EXTFLOODFILL:
        FCanvas.ExtFloodFill(r.I16(4), r.I16(3), r.U32(1), r.U16(0));
        break;
    case META_TEXTOUT: {
        // The length, the string padded to a word, then y and x.
        const std::int16_t length = r.I16(0);
        if (length < 0) throw EWmfRecordError("Negative string length");
        const std::span<const std::uint8_t> bytes = r.Bytes(2, std::size_t(length));
        const std::size_t at = (2 + Padded(std::size_t(length))) / 2;
        TMetafileCanvas::TTextCall call;
        call.X = r.I16(at + 1);
        call.Y = r.I16(at);
        Text(call, Chars(bytes), {});
        break;
    }
    case META_EXTTEXTOUT: {
        // y, x, length, options, the rectangle when the options use one, the string
        // padded to a word, and optionally an advance a byte. The advances come in pairs
        // only in the 32-bit records: the flag that says so is dropped.
        const std::int16_t length = r.I16(2);
        if (length < 0) throw EWmfRecordError("Negative string length");
        const std::uint16_t options = r.U16(3);
        TMetafileCanvas::TTextCall call;
        call.X = r.I16(1);
        call.Y = r.I16(0);
        call.Options = options & ~emf::ETO_PDY;
        std::size_t offset = 8;
        if (options & (emf::ETO_OPAQUE | emf::ETO_CLIPPED)) {
            // The one rectangle of the format stored left first.
            call.Rectangle = {r.I16(4), r.I16(5), r.I16(6), r.I16(7)};
            offset += 8;
        }
        const std::span<const std::uint8_t> bytes = r.Bytes(offset, std::size_t(length));
        offset += Padded(std::size_t(length));
        std::vector<std::int32_t> dx;
        if (r.Params().size() >= offset + 2 * std::size_t(length))
            for (std::size_t i = 0; i < std::size_t(length); ++i)
                dx.push_back(r.I16(offset / 2 + i));
        Text(call, Chars(bytes), dx);
        break;
    }
    default:
        return TOutcome::Skipped;
    }
    return TOutcome::Translated;
}

} // namespace folianth::wmf
