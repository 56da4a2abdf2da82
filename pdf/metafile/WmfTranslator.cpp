// The WMF translator's frame: the headers, the records one after the other, the picture's
// size and mapping, and the records that set device context state.

#include "pdf/metafile/WmfTranslator.h"

#include "pdf/metafile/WmfFormat.h"
#include "pdf/metafile/WmfPlayer.h"
#include "platform/EmfFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

namespace folianth::wmf {

namespace {

std::uint16_t Load16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t Load32(const std::uint8_t* p) {
    return Load16(p) | std::uint32_t(Load16(p + 2)) << 16;
}

// The pixels of the reference device per inch.
constexpr int PixelsPerInch = TMetafile::ReferencePixelsPerInch;
// A plain file's window extent is read as pixels up to this many units on its long side
// and as twips beyond: see PlainPicture.
constexpr int LargestPixelExtent = 1536;
constexpr int TwipsPerInch = 1440;
// SaveDC levels kept at once; deeper ones are skipped (and a RestoreDC meant for them
// returns to the deepest level kept).
constexpr std::size_t MaxSavedStates = 1024;

struct THeader {
    bool Placeable = false;
    // The placeable header's bounding box, normalised, and its logical units per inch.
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::uint16_t UnitsPerInch = 0;
    std::size_t RecordsOffset = 0; // the first record after META_HEADER
};

std::optional<THeader> ReadHeader(std::span<const std::uint8_t> data) {
    THeader header;
    std::size_t at = 0;
    if (data.size() >= PlaceableHeaderSize && Load32(data.data()) == PlaceableKey) {
        const auto field = [&](std::size_t offset) {
            return std::int16_t(Load16(data.data() + offset));
        };
        header.Placeable = true;
        header.Left = std::min(field(6), field(10));
        header.Right = std::max(field(6), field(10));
        header.Top = std::min(field(8), field(12));
        header.Bottom = std::max(field(8), field(12));
        header.UnitsPerInch = Load16(data.data() + 14);
        at = PlaceableHeaderSize;
    }
    // The checksum of the placeable header is not checked: files that state a wrong one
    // draw all the same.
    if (data.size() - at < HeaderSize) return std::nullopt;
    const std::uint8_t* p = data.data() + at;
    const std::uint16_t type = Load16(p), words = Load16(p + 2), version = Load16(p + 4);
    if ((type != 1 && type != 2) || words != HeaderWords ||
        (version != Version1 && version != Version3))
        return std::nullopt;
    header.RecordsOffset = at + HeaderSize;
    return header;
}

// Hands each record up to META_EOF to `visit`; returns false when a record cannot be
// framed (a size under three words or past the end) or the data ends before META_EOF.
// The header's file size and record counts are not used: they are often wrong.
bool ForEachRecord(std::span<const std::uint8_t> data, std::size_t offset,
                   const std::function<void(const TWmfRecord&)>& visit) {
    while (data.size() - offset >= RecordHeaderSize) {
        const std::uint64_t bytes = std::uint64_t(Load32(data.data() + offset)) * 2;
        const std::uint16_t function = Load16(data.data() + offset + 4);
        if (bytes < RecordHeaderSize || bytes > data.size() - offset) return false;
        if (function == META_EOF) return true;
        visit(TWmfRecord(function, data.subspan(offset + RecordHeaderSize,
                                                std::size_t(bytes) - RecordHeaderSize)));
        offset += std::size_t(bytes);
    }
    return false;
}

int Clamped(double pixels) {
    return int(std::clamp(std::lround(pixels), 1L, long(std::numeric_limits<int>::max() / 2)));
}

// How the picture is placed on the reference device before its records play: its size in
// pixels, and the mapping that puts its logical area on (0, 0)-(size).
struct TPicture {
    int Width = 1, Height = 1;
    // A window over the logical area, mapped anisotropically on the whole picture.
    bool Window = false;
    std::int32_t OrgX = 0, OrgY = 0, ExtX = 1, ExtY = 1;
    // Or only a shift: the viewport origin that brings the drawing's corner to (0, 0).
    std::int32_t ShiftX = 0, ShiftY = 0;
};

// A placeable file: the bounding box is the picture, `UnitsPerInch` logical units to the
// inch. Playing the records in a window of the box's size mapped on a viewport of the
// picture's pixels is what programs do to place such a file; the file's own window
// records then take the box's place, and their extent still lands on the picture.
std::optional<TPicture> PlaceablePicture(const THeader& header) {
    const std::int32_t width = header.Right - header.Left, height = header.Bottom - header.Top;
    if (header.UnitsPerInch == 0 || width == 0 || height == 0) return std::nullopt;
    TPicture picture;
    picture.Width = Clamped(double(width) * PixelsPerInch / header.UnitsPerInch);
    picture.Height = Clamped(double(height) * PixelsPerInch / header.UnitsPerInch);
    picture.Window = true;
    picture.OrgX = header.Left;
    picture.OrgY = header.Top;
    picture.ExtX = width;
    picture.ExtY = height;
    return picture;
}

// A plain file states no size. Its first window origin and extent are its logical area
// when it draws in the isotropic or anisotropic mode (the modes in which a window means
// anything), or sets no mode and so plays in the anisotropic one set here; the extent's units are
// not stated either: up to LargestPixelExtent on the long side they are taken as pixels, beyond
// that as twips, the unit of the programs that write large coordinates (a picture of more than 16
// inches is rarer than one of a few inches in twips). The signs of the extent are kept: a negative
// one turns the axis. Without such a window, see DrawnPicture.
std::optional<TPicture> PlainPicture(std::span<const std::uint8_t> data, std::size_t offset) {
    std::optional<std::array<std::int16_t, 2>> org, ext;
    std::optional<std::uint16_t> mode;
    ForEachRecord(data, offset, [&](const TWmfRecord& r) {
        const std::uint16_t function = r.Function();
        if (function == META_SETMAPMODE && r.Words() >= 1 && !mode) mode = r.U16(0);
        if (r.Words() < 2) return;
        if (function == META_SETWINDOWORG && !org) org = {r.I16(1), r.I16(0)};
        if (function == META_SETWINDOWEXT && !ext) ext = {r.I16(1), r.I16(0)};
    });
    if (!ext || (*ext)[0] == 0 || (*ext)[1] == 0) return std::nullopt;
    if (mode && *mode != emf::MM_ISOTROPIC && *mode != emf::MM_ANISOTROPIC) return std::nullopt;
    TPicture picture;
    const int extX = std::abs((*ext)[0]), extY = std::abs((*ext)[1]);
    const double scale =
        std::max(extX, extY) <= LargestPixelExtent ? 1.0 : double(PixelsPerInch) / TwipsPerInch;
    picture.Width = Clamped(extX * scale);
    picture.Height = Clamped(extY * scale);
    picture.Window = true;
    if (org) {
        picture.OrgX = (*org)[0];
        picture.OrgY = (*org)[1];
    }
    picture.ExtX = (*ext)[0];
    picture.ExtY = (*ext)[1];
    return picture;
}

struct TPlayed {
    std::size_t Records = 0, Translated = 0, Ignored = 0, Skipped = 0;
    bool Truncated = false;
};

// Plays every record on the canvas, each in its own try: a bad record costs only itself.
// Region records may put out one rectangle (16 bytes) for each byte of the file: far more
// than real files use, and it keeps the output within a fixed multiple of the input.
TPlayed PlayAll(std::span<const std::uint8_t> data, std::size_t offset, TMetafileCanvas& canvas) {
    TWmfPlayer player(canvas, data.size());
    TPlayed played;
    played.Truncated = !ForEachRecord(data, offset, [&](const TWmfRecord& r) {
        ++played.Records;
        TOutcome outcome = TOutcome::Skipped;
        try {
            outcome = player.Play(r);
        } catch (const Exception&) {
        }
        switch (outcome) {
        case TOutcome::Translated:
            ++played.Translated;
            break;
        case TOutcome::Ignored:
            ++played.Ignored;
            break;
        case TOutcome::Skipped:
            ++played.Skipped;
            break;
        }
    });
    return played;
}

// A file without a usable window (none, or a map mode that ignores it): the picture is
// the box of what its records draw through their own mapping, found by playing them once
// on a scratch metafile; the second play shifts the viewport origin so that the box's
// corner lands on (0, 0), leaving the file's mapping otherwise as it is.
TPicture DrawnPicture(std::span<const std::uint8_t> data, std::size_t offset) {
    TMetafile scratch(1, 1);
    {
        TMetafileCanvas canvas(scratch);
        PlayAll(data, offset, canvas);
    }
    const auto [left, top, right, bottom] = scratch.DrawnBounds();
    TPicture picture;
    if (right < left) return picture;
    picture.Width = Clamped(double(right) - left + 1);
    picture.Height = Clamped(double(bottom) - top + 1);
    picture.ShiftX = -left;
    picture.ShiftY = -top;
    return picture;
}

void PlacePicture(TMetafileCanvas& canvas, const TPicture& picture) {
    if (picture.Window) {
        canvas.SetMapMode(emf::MM_ANISOTROPIC);
        canvas.SetWindowOrg(picture.OrgX, picture.OrgY);
        canvas.SetWindowExt(picture.ExtX, picture.ExtY);
        canvas.SetViewportExt(picture.Width, picture.Height);
    } else if (picture.ShiftX != 0 || picture.ShiftY != 0) {
        canvas.SetViewportOrg(picture.ShiftX, picture.ShiftY);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Record fields

void TWmfRecord::Require(std::size_t words) const {
    if (words > Words()) throw EWmfRecordError("Metafile record too short");
}

std::uint16_t TWmfRecord::U16(std::size_t word) const {
    Require(word + 1);
    return Load16(FParams.data() + 2 * word);
}

std::uint32_t TWmfRecord::U32(std::size_t word) const {
    Require(word + 2);
    return Load32(FParams.data() + 2 * word);
}

std::span<const std::uint8_t> TWmfRecord::Bytes(std::size_t offset, std::size_t length) const {
    if (offset > FParams.size() || length > FParams.size() - offset)
        throw EWmfRecordError("Field outside its metafile record");
    return FParams.subspan(offset, length);
}

std::span<const std::uint8_t> TWmfRecord::Rest(std::size_t offset) const {
    if (offset > FParams.size()) throw EWmfRecordError("Field outside its metafile record");
    return FParams.subspan(offset);
}

// ---------------------------------------------------------------------------------------
// The player: records by kind

TOutcome TWmfPlayer::Play(const TWmfRecord& r) {
    switch (r.Function()) {
    // Nothing to draw: escapes (printer controls, comments; an EMF that a file carries in
    // its comments as well is not used: the WMF records draw the same picture), palettes
    // (the converter works in RGB; DIB_PAL_COLORS bitmaps keep their indices), and state
    // that the EMF converter has no use for.
    case META_ESCAPE:
    case META_SETRELABS:
    case META_SETTEXTCHAREXTRA:
    case META_SETTEXTJUSTIFICATION:
    case META_SETMAPPERFLAGS:
    case META_SETLAYOUT:
    // The viewport is where the program that plays a file puts the picture, here the
    // picture's pixels (see PlacePicture): a file that sets it would draw at a scale of
    // its own choosing (placeable files are seen to set it to the window's extent,
    // which would make a picture of one pixel a logical unit), so its viewport records
    // are not played.
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETVIEWPORTORG:
    case META_SCALEVIEWPORTEXT:
    case META_SELECTPALETTE:
    case META_REALIZEPALETTE:
    case META_SETPALENTRIES:
    case META_RESIZEPALETTE:
    case META_ANIMATEPALETTE:
        return TOutcome::Ignored;
    default:
        break;
    }
    for (const auto& play : {&TWmfPlayer::PlayState, &TWmfPlayer::PlayObject,
                             &TWmfPlayer::PlayDrawing, &TWmfPlayer::PlayBitmap}) {
        const TOutcome outcome = (this->*play)(r);
        if (outcome != TOutcome::Skipped) return outcome;
    }
    return TOutcome::Skipped;
}

// Device context state. Points and extents are stored y first.
TOutcome TWmfPlayer::PlayState(const TWmfRecord& r) {
    switch (r.Function()) {
    case META_SETBKMODE:
        FCanvas.SetBkMode(r.U16(0));
        break;
    case META_SETMAPMODE:
        FCanvas.SetMapMode(r.U16(0));
        break;
    case META_SETROP2:
        FCanvas.SetROP2(r.U16(0));
        break;
    case META_SETPOLYFILLMODE:
        FCanvas.SetPolyFillMode(r.U16(0));
        break;
    case META_SETSTRETCHBLTMODE:
        FCanvas.SetStretchBltMode(r.U16(0));
        break;
    case META_SETTEXTALIGN:
        FCanvas.SetTextAlign(r.U16(0));
        break;
    case META_SETBKCOLOR:
        FCanvas.SetBkColor(r.U32(0));
        break;
    case META_SETTEXTCOLOR:
        FCanvas.SetTextColor(r.U32(0));
        break;
    case META_SETWINDOWORG:
        FCanvas.SetWindowOrg(r.I16(1), r.I16(0));
        break;
    case META_SETWINDOWEXT:
        FCanvas.SetWindowExt(r.I16(1), r.I16(0));
        break;
    case META_OFFSETWINDOWORG:
        FCanvas.OffsetWindowOrg(r.I16(1), r.I16(0));
        break;
    case META_SCALEWINDOWEXT:
        FCanvas.ScaleWindowExt(r.I16(3), r.I16(2), r.I16(1), r.I16(0));
        break;
    case META_SAVEDC:
        // Real files nest a few levels; each level keeps a copy of the state.
        if (FSavedFonts.size() >= MaxSavedStates) return TOutcome::Skipped;
        FCanvas.SaveDC();
        FSavedFonts.push_back(FFont);
        break;
    case META_RESTOREDC: {
        // Negative: relative to the current level; positive: the level counted from the
        // first SaveDC. The canvas refuses a level that was not saved.
        const std::int16_t which = r.I16(0);
        FCanvas.RestoreDC(which);
        const auto depth = std::int64_t(FSavedFonts.size());
        const std::int64_t target = which < 0 ? depth + which : std::int64_t(which) - 1;
        if (target >= 0 && target < depth) {
            FFont = FSavedFonts[std::size_t(target)];
            FSavedFonts.resize(std::size_t(target));
        }
        break;
    }
    default:
        return TOutcome::Skipped;
    }
    return TOutcome::Translated;
}

// ---------------------------------------------------------------------------------------
// The translation

bool IsWmf(std::span<const std::uint8_t> data) {
    return ReadHeader(data).has_value();
}

TWmfTranslation TranslateWmf(std::span<const std::uint8_t> data) {
    const std::optional<THeader> header = ReadHeader(data);
    if (!header) throw EInvalidGraphic("Not a Windows metafile");
    std::optional<TPicture> picture;
    if (header->Placeable) picture = PlaceablePicture(*header);
    if (!picture) picture = PlainPicture(data, header->RecordsOffset);
    if (!picture) picture = DrawnPicture(data, header->RecordsOffset);

    TMetafile metafile(picture->Width, picture->Height);
    metafile.SetBoundsFromSize(true);
    TPlayed played;
    {
        TMetafileCanvas canvas(metafile);
        PlacePicture(canvas, *picture);
        played = PlayAll(data, header->RecordsOffset, canvas);
    }
    TWmfTranslation result;
    result.Emf = metafile.Bytes();
    result.Width = picture->Width;
    result.Height = picture->Height;
    result.Placeable = header->Placeable;
    result.Records = played.Records;
    result.Translated = played.Translated;
    result.Ignored = played.Ignored;
    result.Skipped = played.Skipped;
    result.Truncated = played.Truncated;
    return result;
}

} // namespace folianth::wmf
