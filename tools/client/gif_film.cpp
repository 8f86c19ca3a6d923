/*
 * Turns RGB pictures into a looping GIF: giflib encodes, and writeBytes passes its output to the
 * stream of the film's FileWrite. gifOpen writes the screen and loop blocks, gifAddFrame appends a
 * delay, a colour table and the rows of one picture, and gifClose ends the GIF before the file is
 * put in place. The GifFilm carries the giflib handle and the FileWrite from call to call. gifOpen
 * and gifClose clean up when they fail, but a failed gifAddFrame leaves both open until gifDrop.
 */
#include "tools/client/gif_film.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int ColourCount = 256;
constexpr int ColourBits = 8;
constexpr int MillisecondsPerDelay = 10;

// A short count from fwrite goes back as it is, which is how giflib learns that a write failed.
int writeBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    FILE* file = static_cast<FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), file));
}

GifFileType* gifOf(const GifFilm* film)
{
    return static_cast<GifFileType*>(film->gif);
}

// Reads the error from the live handle, so it must run before gifDrop closes it. It returns false
// so that a caller can return its result directly.
bool failed(GifFilm* film, const char* step, std::string* why)
{
    *why = "cannot write " + film->out.target + ": giflib " + step + ": " +
           GifErrorString(gifOf(film)->Error);
    return false;
}

// The loop-for-ever block that players read from the NETSCAPE2.0 extension.
bool putLoop(GifFileType* gif)
{
    static const unsigned char application[] = "NETSCAPE2.0";
    // The sub-block's number, 1, then the loop count in two bytes, low byte first; a count of 0
    // means no end.
    static const unsigned char loopForEver[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loopForEver) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

bool gifOpen(GifFilm* film, const std::string& target, int width, int height, std::string* why)
{
    *film = GifFilm();
    if (!beginFileWrite(target, NewFileShared, &film->out, why)) {
        return false;
    }
    int error = 0;
    GifFileType* gif = EGifOpen(film->out.file, writeBytes, &error);
    if (gif == nullptr) {
        *why = "cannot write " + target + ": giflib: " + GifErrorString(error);
        abandonFileWrite(&film->out);
        return false;
    }
    film->gif = gif;
    film->width = width;
    film->height = height;
    // Must come before the screen description, which writes the version header; the loop and delay
    // extensions belong to GIF89a.
    EGifSetGifVersion(gif, true);
    // No global colour table is given, since each frame brings its own.
    if (EGifPutScreenDesc(gif, width, height, ColourBits, 0, nullptr) != GIF_OK) {
        failed(film, "screen", why);
        gifDrop(film);
        return false;
    }
    if (!putLoop(gif)) {
        failed(film, "loop", why);
        gifDrop(film);
        return false;
    }
    return true;
}

bool gifAddFrame(GifFilm* film, const RgbPicture& picture, int delayMs, std::string* why)
{
    if (picture.width != film->width || picture.height != film->height) {
        *why = "the viewer's window changed size while filming (" + std::to_string(film->width) +
               "x" + std::to_string(film->height) + " became " + std::to_string(picture.width) +
               "x" + std::to_string(picture.height) + ")";
        return false;
    }
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    std::vector<GifByteType> red(pixels);
    std::vector<GifByteType> green(pixels);
    std::vector<GifByteType> blue(pixels);
    // The picture interleaves its channels while giflib wants one plane for each: pixel 2 comes
    // from bytes 6, 7 and 8.
    for (size_t at = 0; at < pixels; ++at) {
        red[at] = picture.rgb[3 * at];
        green[at] = picture.rgb[3 * at + 1];
        blue[at] = picture.rgb[3 * at + 2];
    }
    std::vector<GifByteType> indices(pixels);
    GifColorType colours[ColourCount];
    std::memset(colours, 0, sizeof colours);
    int colourCount = ColourCount;
    if (GifQuantizeBuffer(static_cast<unsigned>(picture.width),
                          static_cast<unsigned>(picture.height), &colourCount, red.data(),
                          green.data(), blue.data(), indices.data(), colours) != GIF_OK) {
        *why = "cannot write " + film->out.target + ": giflib could not reduce the colours";
        return false;
    }
    GifFileType* gif = gifOf(film);
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Rounds to the nearest hundredth of a second: 14 ms gives 1, 15 ms gives 2, and 4 ms gives 0,
    // which the next line raises to 1.
    const int delay = (delayMs + MillisecondsPerDelay / 2) / MillisecondsPerDelay;
    control.DelayTime = delay < 1 ? 1 : delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK) {
        return failed(film, "frame delay", why);
    }
    // The whole table of 256, which the median cut fills as far as it needs.
    ColorMapObject* map = GifMakeMapObject(ColourCount, colours);
    const bool described = map != nullptr && EGifPutImageDesc(gif, 0, 0, picture.width,
                                                              picture.height, false, map) == GIF_OK;
    // Freed on success too, because EGifPutImageDesc keeps its own copy of the table; a null map
    // is accepted here.
    GifFreeMapObject(map);
    if (!described) {
        return failed(film, "frame", why);
    }
    for (int row = 0; row < picture.height; ++row) {
        if (EGifPutLine(gif, indices.data() + static_cast<size_t>(row) * picture.width,
                        picture.width) != GIF_OK) {
            return failed(film, "rows", why);
        }
    }
    return true;
}

bool gifClose(GifFilm* film, std::string* why)
{
    int error = 0;
    const bool closed = EGifCloseFile(gifOf(film), &error) == GIF_OK;
    // Cleared whether or not the close worked, so that a later gifDrop does not close the handle
    // twice.
    film->gif = nullptr;
    if (!closed) {
        *why = "cannot write " + film->out.target + ": giflib: " + GifErrorString(error);
        abandonFileWrite(&film->out);
        return false;
    }
    return finishFileWrite(&film->out, why);
}

void gifDrop(GifFilm* film)
{
    // The handle goes first, since closing it still writes through the stream that
    // abandonFileWrite gives up.
    if (film->gif != nullptr) {
        int error = 0;
        EGifCloseFile(gifOf(film), &error);
        film->gif = nullptr;
    }
    abandonFileWrite(&film->out);
}
