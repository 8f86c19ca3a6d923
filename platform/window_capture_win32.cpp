// Window capture on Windows: the client area of the titled window copied
// through GDI into a top-down 24-bit bitmap of our own, whose rows are
// padded to four bytes and hold blue, green, red.
#include "platform/window_capture.h"

#include "platform/win32_window_search.h"

namespace {

// Copies the window's pixels into a bitmap, reads them back as padded rows and repacks those into
// picture, which is written only once all the rows have arrived. Width and height must be
// positive.
bool copyClientArea(HWND window, int width, int height, RgbPicture* picture)
{
    HDC windowDc = GetDC(window);
    if (windowDc == nullptr) {
        return false;
    }
    HDC copyDc = CreateCompatibleDC(windowDc);
    // Made from windowDc because a new memory DC holds a monochrome bitmap, and one compatible
    // with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    bool copied = false;
    if (copyDc != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(copyDc, bitmap);
        copied = BitBlt(copyDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        // GetDIBits requires a bitmap that is not selected into a DC, and DeleteObject fails on
        // one that still is, so the old bitmap goes back first.
        SelectObject(copyDc, previous);
    }
    if (copied) {
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;  // negative: rows from the top
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 24;
        format.bmiHeader.biCompression = BI_RGB;
        // Rounds a row up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
        // width of 4 stays at 12.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
        std::vector<unsigned char> rows(stride * static_cast<size_t>(height));
        copied = GetDIBits(copyDc, bitmap, 0, static_cast<UINT>(height), rows.data(), &format,
                           DIB_RGB_COLORS) == height;
        if (copied) {
            picture->width = width;
            picture->height = height;
            picture->rgb.resize(static_cast<size_t>(width) * height * 3);
            unsigned char* out = picture->rgb.data();
            for (int y = 0; y < height; ++y) {
                // Each row starts at a multiple of the stride, which skips the padding after the
                // last pixel of the row before.
                const unsigned char* in = rows.data() + stride * static_cast<size_t>(y);
                for (int x = 0; x < width; ++x, in += 3) {
                    *out++ = in[2];
                    *out++ = in[1];
                    *out++ = in[0];
                }
            }
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (copyDc != nullptr) {
        DeleteDC(copyDc);
    }
    ReleaseDC(window, windowDc);
    return copied;
}

}  // namespace

bool captureWindow(const char* title, RgbPicture* picture, std::string* why)
{
    *picture = RgbPicture();
    HWND window = findTitledWindow(title);
    if (window == nullptr) {
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    // A minimised window still counts as visible, hence the second test.
    if (!IsWindowVisible(window) || IsIconic(window)) {
        *why = std::string("the window \"") + title + "\" is not shown";
        return false;
    }
    RECT area = {};
    // The left and top of a client rectangle are 0, so right and bottom are its width and height.
    if (!GetClientRect(window, &area) || area.right <= 0 || area.bottom <= 0) {
        *why = std::string("the window \"") + title + "\" has no inside to read";
        return false;
    }
    if (!copyClientArea(window, area.right, area.bottom, picture)) {
        *why = std::string("the window \"") + title + "\" could not be read through GDI";
        *picture = RgbPicture();
        return false;
    }
    return true;
}
