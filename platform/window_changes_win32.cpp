/*
 * Stands in for the window watch on Windows, where starting one fails with a reason. The other
 * calls need no watch: waiting returns WindowGone at once, capturing fails, and closing resets the
 * structure.
 */
#include "platform/window_changes.h"

bool watchWindowChanges(const char* /*title*/, WindowWatch* watch, std::string* why)
{
    *watch = WindowWatch();
    *why = "Windows reports no changes of another program's window";
    return false;
}

WindowWait waitWindowChange(WindowWatch* /*watch*/, int /*timeoutMs*/, int /*alsoWatch*/)
{
    return WindowGone;
}

bool captureWatchedWindow(WindowWatch* /*watch*/, RgbPicture* /*picture*/, std::string* why)
{
    *why = "no window is watched on Windows";
    return false;
}

void closeWindowWatch(WindowWatch* watch)
{
    *watch = WindowWatch();
}
