#include "app/PictureRender.h"

#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/Resample.h"

#include <fstream>

namespace folianth {

std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height) {
    return RenderPictureJpegBytes(TPictureRef{source}, TPictureView{}, width, height);
}

std::vector<std::uint8_t> RenderPictureJpegBytes(const TPictureRef& source,
                                                 const TPictureView& view, int width, int height) {
    TBitmap picture = LoadPictureBitmap(source, view, width, height);
    if (picture.Width() != width || picture.Height() != height)
        picture = ResampleBitmap(picture, width, height);
    TJPEGImage jpeg;
    jpeg.CompressionQuality = RenderJpegQuality;
    jpeg.Assign(picture);
    const auto data = jpeg.Data();
    return {data.begin(), data.end()};
}

bool RenderPictureToJpeg(const std::string& source, const std::string& target, int width,
                         int height) {
    const std::vector<std::uint8_t> bytes = RenderPictureJpegBytes(source, width, height);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw EFileError("Cannot write file \"" + target + "\"");
    return true;
}

} // namespace folianth
