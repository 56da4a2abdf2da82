/*
 * Reads HEIF pictures from memory through libheif, taking only the primary image. HeifFile holds
 * the library context and the primary image handle, and turns every library error into
 * EInvalidGraphic naming the file. ProbeHeif reports the size only; ReadHeif checks the size,
 * decodes to interleaved RGB or RGBA, and copies rows without the stride padding before separating
 * any alpha. `applyOrientation` selects between the size and pixels as shown, with the file's
 * transformations applied, and the stored ones without them.
 */
#include "platform/HeifPicture.h"

#include "platform/Exception.h"

#include <climits>
#include <cstring>
#include <memory>

#include <libheif/heif.h>

namespace folianth {

namespace {

// The primary picture's handle in a context read from memory; both released on every path.
class HeifFile {
public:
    // The context reads the caller's bytes without copying them, so the span must stay valid as
    // long as this object lives. The size limit is set before reading, so the library itself
    // rejects larger pictures.
    HeifFile(std::span<const std::uint8_t> file, const std::string& fileName)
        : FFileName(fileName), FContext(heif_context_alloc(), heif_context_free) {
        if (!FContext) Fail("out of memory");
        // The library's own size limit, in pixels a side: the budget's square root.
        heif_context_set_maximum_image_size_limit(FContext.get(), 1 << 14);
        Check(heif_context_read_from_memory_without_copy(FContext.get(), file.data(), file.size(),
                                                         nullptr));
        heif_image_handle* handle = nullptr;
        Check(heif_context_get_primary_image_handle(FContext.get(), &handle));
        FHandle.reset(handle);
    }
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;

    heif_image_handle* Handle() const { return FHandle.get(); }
    // An error with no message gives an empty reason.
    void Check(const heif_error& error) const {
        if (error.code != heif_error_Ok) Fail(error.message ? error.message : "");
    }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EInvalidGraphic("The HEIF picture \"" + FFileName + "\" cannot be read: " + why);
    }

private:
    // Members, so that a constructor that fails part way still releases what it took.
    std::string FFileName;
    // Members are destroyed in reverse order, so the handle is released before the context it
    // belongs to.
    std::unique_ptr<heif_context, void (*)(heif_context*)> FContext;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> FHandle{
        nullptr, heif_image_handle_release};
};

// The handle's width and height are those of the picture as shown; the stored ones differ
// by a quarter turn.
TRasterSize SizeOf(const HeifFile& f, const std::string& fileName, bool applyOrientation) {
    TRasterSize size;
    size.Width = applyOrientation ? heif_image_handle_get_width(f.Handle())
                                  : heif_image_handle_get_ispe_width(f.Handle());
    size.Height = applyOrientation ? heif_image_handle_get_height(f.Handle())
                                   : heif_image_handle_get_ispe_height(f.Handle());
    CheckPixelBudget(size.Width, size.Height, fileName);
    return size;
}

} // namespace

TRasterSize ProbeHeif(std::span<const std::uint8_t> file, const std::string& fileName,
                      bool applyOrientation) {
    const HeifFile f(file, fileName);
    return SizeOf(f, fileName, applyOrientation);
}

TRasterPicture ReadHeif(std::span<const std::uint8_t> file, const std::string& fileName,
                        bool applyOrientation) {
    const HeifFile f(file, fileName);
    // The size is discarded; the call is made only for its budget check, which runs before
    // decoding.
    SizeOf(f, fileName, applyOrientation);
    const bool alpha = heif_image_handle_has_alpha_channel(f.Handle());
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    // Skipping the transformations keeps the decoded size equal to the stored size that SizeOf
    // checked.
    options->ignore_transformations = applyOrientation ? 0 : 1;
    heif_image* decoded = nullptr;
    f.Check(heif_decode_image(f.Handle(), &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              options.get()));
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(decoded, heif_image_release);

    TRasterPicture picture;
    picture.Width = heif_image_get_width(decoded, heif_channel_interleaved);
    picture.Height = heif_image_get_height(decoded, heif_channel_interleaved);
    // The decoded size can differ from the handle's, so the budget is checked again.
    CheckPixelBudget(picture.Width, picture.Height, fileName);
    picture.Model = TColourModel::RGB;
    picture.Lossy = true;
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(picture.Width) * channels;
    // Example: width 3 in RGB gives 9 bytes a row; with a stride of 16, 9 bytes are copied from
    // each 16-byte row.
    if (!plane || stride < 0 || std::size_t(stride) < rowBytes) f.Fail("no picture data");
    std::vector<std::uint8_t> pixels(rowBytes * std::size_t(picture.Height));
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(&pixels[std::size_t(y) * rowBytes],
                    plane + std::size_t(y) * std::size_t(stride), rowBytes);
    // With alpha, the four-channel rows go to SplitAlpha together with the count 3. Without alpha,
    // the packed rows become the data directly.
    if (alpha)
        SplitAlpha(pixels, 3, picture);
    else
        picture.Data = std::move(pixels);
    return picture;
}

} // namespace folianth
