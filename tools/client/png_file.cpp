#include "tools/client/png_file.h"

#include <cstring>

#include <png.h>

#include "platform/file_write.h"

bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why)
{
    const size_t expected = static_cast<size_t>(picture.width) * picture.height * 3;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != expected) {
        *why = path + ": the picture has no pixels to write";
        return false;
    }
    FileWrite out;
    if (!beginFileWrite(path, NewFileShared, &out, why))
        return false;
    // libpng's simplified interface reports a failure in the image record
    // instead of jumping out of the call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool encoded = png_image_write_to_stdio(&image, out.file, 0, picture.rgb.data(),
                                                  picture.width * 3, nullptr) != 0;
    std::string failure = encoded ? "" : image.message;
    png_image_free(&image);
    if (!encoded) {
        abandonFileWrite(&out);
        *why = path + ": " + failure;
        return false;
    }
    return finishFileWrite(&out, why);
}
