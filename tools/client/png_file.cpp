#include "tools/client/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why)
{
    const size_t expected = static_cast<size_t>(picture.width) * picture.height * 3;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != expected) {
        *why = path + ": the picture has no pixels to write";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    // libpng's simplified interface reports a failure in the image record
    // instead of jumping out of the call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, picture.rgb.data(),
                                                  picture.width * 3, nullptr) != 0;
    std::string failure;
    if (!encoded) {
        failure = image.message;
    }
    png_image_free(&image);
    // The last bytes reach the disk only at the flush: a full disk shows here.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    if (encoded && !flushed) {
        failure = std::strerror(errno);
    }
    const bool closed = std::fclose(file) == 0;
    if (encoded && flushed && !closed) {
        failure = std::strerror(errno);
    }
    if (!encoded || !flushed || !closed) {
        std::remove(path.c_str());
        *why = path + ": " + failure;
        return false;
    }
    return true;
}
