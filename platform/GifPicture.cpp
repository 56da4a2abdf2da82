/*
 * Decodes GIF pictures from memory through giflib, feeding it bytes from a span through a read
 * callback. GifReader owns giflib's handle, closes it on every path, and turns each giflib error
 * into EInvalidGraphic naming the file. ProbeGif reads only the logical screen's size. ReadGif
 * checks that size against the pixel budget, lets SeekFirstFrame skip records up to the first
 * image while noting its transparent index, then decodes that frame's rows into a screen-sized
 * buffer of palette indexes. The order matters: the frame's rows can be read only after its
 * descriptor has been consumed.
 */
#include "platform/GifPicture.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace folianth {

namespace {

// Position never passes Data.size(), because each read is clamped to what is left.
struct MemoryReader {
    std::span<const std::uint8_t> Data;
    std::size_t Position = 0;
};

// A negative count reads nothing. Near the end of the data the callback returns fewer bytes than
// asked, and giflib's reads compare that count with what they asked for.
extern "C" int ReadGifFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t n =
        std::min(std::size_t(std::max(count, 0)), reader->Data.size() - reader->Position);
    std::memcpy(out, reader->Data.data() + reader->Position, n);
    reader->Position += n;
    return int(n);
}

class GifReader {
public:
    // DGifOpen reads the header and screen descriptor at once. On failure the handle is null,
    // `error` holds the code, and Fail throws before the object is complete.
    GifReader(std::span<const std::uint8_t> file, const std::string& fileName)
        : FFileName(fileName) {
        FReader.Data = file;
        int error = 0;
        FGif = DGifOpen(&FReader, ReadGifFromMemory, &error);
        if (!FGif) Fail(error);
    }
    ~GifReader() { DGifCloseFile(FGif, nullptr); }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    GifFileType* Gif() const { return FGif; }
    // GifErrorString can return null for an unknown code; the message then omits the reason.
    [[noreturn]] void Fail(int error) const {
        const char* text = GifErrorString(error);
        throw EInvalidGraphic("The GIF picture \"" + FFileName + "\" cannot be read" +
                              (text ? std::string(": ") + text : std::string()));
    }
    // Uses the code that the failing giflib call left on the handle.
    [[noreturn]] void Fail() const { Fail(FGif->Error); }

private:
    MemoryReader FReader;
    std::string FFileName;
    GifFileType* FGif = nullptr;
};

// Reads records up to the first frame's descriptor, noting its transparent colour.
int SeekFirstFrame(const GifReader& r) {
    GifFileType* gif = r.Gif();
    int transparent = NO_TRANSPARENT_COLOR;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) r.Fail();
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) r.Fail();
            return transparent;
        }
        if (type == TERMINATE_RECORD_TYPE) r.Fail(D_GIF_ERR_NO_IMAG_DSCR);
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) r.Fail();
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) r.Fail();
    }
}

} // namespace

// Only the screen descriptor read by DGifOpen is used; no frame is decoded.
TRasterSize ProbeGif(std::span<const std::uint8_t> file, const std::string& fileName) {
    const GifReader r(file, fileName);
    CheckPixelBudget(r.Gif()->SWidth, r.Gif()->SHeight, fileName);
    TRasterSize size;
    size.Width = r.Gif()->SWidth;
    size.Height = r.Gif()->SHeight;
    return size;
}

// A frame's local colour map takes precedence over the global one. A frame that does not lie
// wholly inside the screen is rejected before any row is written into the buffer.
TRasterPicture ReadGif(std::span<const std::uint8_t> file, const std::string& fileName) {
    const GifReader r(file, fileName);
    GifFileType* gif = r.Gif();
    CheckPixelBudget(gif->SWidth, gif->SHeight, fileName);
    const int transparent = SeekFirstFrame(r);
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1) r.Fail(D_GIF_ERR_NO_COLOR_MAP);
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        frame.Left + frame.Width > gif->SWidth || frame.Top + frame.Height > gif->SHeight)
        r.Fail(D_GIF_ERR_WRONG_RECORD);

    TRasterPicture picture;
    picture.Width = gif->SWidth;
    picture.Height = gif->SHeight;
    picture.Model = TColourModel::Indexed;
    picture.BitsPerComponent = 8;
    // The palette holds ColorCount RGB triples, 3 bytes per colour.
    for (int i = 0; i < map->ColorCount; ++i)
        picture.Palette.insert(picture.Palette.end(),
                               {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    // An out-of-range transparent index is ignored. The background index is clamped: index 300
    // with 16 colours becomes 15.
    const bool keyed = transparent >= 0 && transparent < map->ColorCount;
    if (keyed) picture.ColourKey = transparent;
    const int fill =
        keyed ? transparent : std::clamp(gif->SBackGroundColor, 0, map->ColorCount - 1);
    picture.Data.assign(std::size_t(picture.Width) * std::size_t(picture.Height),
                        std::uint8_t(fill));

    // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2,
    // then every 2nd from 1.
    static const int firstRow[] = {0, 4, 2, 1}, rowStep[] = {8, 8, 4, 2};
    // For a 10-row interlaced frame the passes read rows 0 and 8, then 4, then 2 and 6, then 1, 3,
    // 5, 7 and 9, so each row is filled exactly once. Rows are written at the frame's offset on
    // the screen.
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = frame.Interlace ? firstRow[pass] : 0;
        const int step = frame.Interlace ? rowStep[pass] : 1;
        for (int y = first; y < frame.Height; y += step) {
            GifPixelType* row =
                &picture.Data[std::size_t(frame.Top + y) * std::size_t(picture.Width) +
                              std::size_t(frame.Left)];
            if (DGifGetLine(gif, row, frame.Width) == GIF_ERROR) r.Fail();
        }
    }
    // Indexes beyond the colour map show its last colour.
    const auto last = std::uint8_t(map->ColorCount - 1);
    for (auto& index : picture.Data)
        index = std::min(index, last);
    return picture;
}

} // namespace folianth
