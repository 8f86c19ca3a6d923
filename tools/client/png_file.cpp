/*
 * Checks the picture's size against its pixel bytes, has libpng encode it in memory, and only then
 * hands the finished bytes to the file writer. A failed encoding therefore leaves the path
 * untouched. Each function returns false with the reason in *why.
 */
#include "tools/client/png_file.h"

#include <cstring>

#include <png.h>

#include "platform/file_write.h"

bool encodePng(const RgbPicture& picture, std::string* bytes, std::string* why)
{
    // The cast makes the whole product size_t rather than int; a 2 by 2 picture needs 12 bytes.
    const size_t expected = static_cast<size_t>(picture.width) * picture.height * 3;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != expected) {
        *why = "the picture has no pixels to write";
        return false;
    }
    // libpng's simplified interface reports a failure in the image record
    // instead of jumping out of the call. It is asked once for the size the
    // file needs, then to write it.
    png_image image;
    // libpng must find a null internal pointer in the record before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(),
                                             picture.width * 3, nullptr) != 0;
    if (encoded) {
        bytes->assign(size, '\0');
        encoded = png_image_write_to_memory(&image, &(*bytes)[0], &size, 0, picture.rgb.data(),
                                            picture.width * 3, nullptr) != 0;
        // The second call sets size to the bytes it wrote, so the string is cut to that length.
        bytes->resize(size);
    }
    if (!encoded) {
        *why = std::string("libpng: ") + image.message;
    }
    png_image_free(&image);
    return encoded;
}

bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why)
{
    std::string bytes;
    if (!encodePng(picture, &bytes, why)) {
        *why = path + ": " + *why;
        return false;
    }
    return writeWholeFile(path, bytes, NewFileShared, why);
}
