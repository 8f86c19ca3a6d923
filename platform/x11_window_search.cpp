/*
 * Searches the window tree depth first, comparing name properties byte for byte with the wanted
 * title. findTitledWindow walks the tree, titleMatches chooses the properties to try, and
 * propertyEquals fetches one and compares it. A failed request counts as no match or no children,
 * so the search carries on with the next window.
 */
#include "platform/x11_window_search.h"

#include <X11/Xatom.h>

#include <cstring>

// Stands in for Xlib's default handler, which ends the program on an error; Xlib ignores the value
// returned.
int ignoreXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

namespace {

bool propertyEquals(Display* display, Window window, Atom property, Atom type, const char* text)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long itemCount = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    const size_t textLength = std::strlen(text);
    // Ask for one byte more than the title, so a longer name cannot match.
    const long longLength = static_cast<long>(textLength / 4 + 1);
    if (XGetWindowProperty(display, window, property, 0, longLength, False, type, &actualType,
                           &actualFormat, &itemCount, &bytesAfter, &data) != Success) {
        return false;
    }
    // The item count is tested before memcmp, which keeps the comparison within the bytes
    // received.
    const bool equal = data != nullptr && actualType == type && actualFormat == 8 &&
                       bytesAfter == 0 && itemCount == textLength &&
                       std::memcmp(data, text, textLength) == 0;
    if (data != nullptr) {
        XFree(data);
    }
    return equal;
}

bool titleMatches(Display* display, Window window, const char* title)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    // A WM_NAME of type STRING is Latin-1, so a UTF-8 title with accented letters has to match
    // through _NET_WM_NAME.
    return propertyEquals(display, window, netWmName, utf8String, title) ||
           propertyEquals(display, window, XA_WM_NAME, XA_STRING, title);
}

}  // namespace

Window findTitledWindow(Display* display, Window parent, const char* title)
{
    Window root = None;
    Window parentOfParent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < childCount && found == None; ++i) {
        if (titleMatches(display, children[i], title)) {
            found = children[i];
        } else {
            found = findTitledWindow(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}
