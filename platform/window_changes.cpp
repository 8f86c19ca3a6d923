// Window changes on X11: a Damage object on the window, reporting at each
// change from nothing to something, which the waiter takes back at once.
#include "platform/window_changes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>

#include "platform/x11_window_read.h"
#include "platform/x11_window_search.h"

namespace {

Display* displayOf(const WindowWatch* watch)
{
    return static_cast<Display*>(watch->display);
}

// Takes every queued event; true when one was a change of the window, and
// *gone when the window was destroyed.
bool takeEvents(WindowWatch* watch, bool* gone)
{
    Display* display = displayOf(watch);
    bool changed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The extension's events are numbered from a base the server hands out, which
        // watchWindowChanges stored in damageEvent.
        if (event.type == watch->damageEvent + XDamageNotify) {
            changed = true;
        } else if (event.type == DestroyNotify) {
            *gone = true;
        }
    }
    if (changed) {
        // Back to nothing, so the next drawing reports again.
        XDamageSubtract(display, watch->damage, None, None);
        // Sent now, as the caller may be long away from Xlib. Until the subtract reaches the
        // server the damage stays non-empty, and further drawing brings no report.
        XFlush(display);
    }
    return changed;
}

}  // namespace

bool watchWindowChanges(const char* title, WindowWatch* watch, std::string* why)
{
    *watch = WindowWatch();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *why = std::string("cannot open the display ") + XDisplayName(nullptr);
        return false;
    }
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &watch->damageEvent, &errorBase)) {
        XCloseDisplay(display);
        *why = "the X server has no Damage extension";
        return false;
    }
    // The handler holds for the whole process, so it is put back as soon as the search and the
    // set-up are done. The XSync before that brings in the errors of requests still under way,
    // which would otherwise reach the previous handler.
    XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    const Window window = findTitledWindow(display, DefaultRootWindow(display), title);
    if (window != None) {
        // Asks for the DestroyNotify by which takeEvents learns that the window has closed.
        XSelectInput(display, window, StructureNotifyMask);
        watch->damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    }
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    if (window == None) {
        XCloseDisplay(display);
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    // Stored only on success. After a failure watch->display stays null, and closeWindowWatch then
    // has nothing to close.
    watch->display = display;
    watch->window = window;
    return true;
}

WindowWait waitWindowChange(WindowWatch* watch, int timeoutMs, int alsoWatch)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so events that are no change and interrupted polls don't lengthen the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        bool gone = false;
        // The queue is emptied before each poll, because Xlib may already have read events off the
        // connection, and poll would not wake for those.
        const bool changed = takeEvents(watch, &gone);
        // Looked at before the change, so a window drawn into and then destroyed counts as gone.
        if (gone) {
            return WindowGone;
        }
        if (changed) {
            return WindowChanged;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A timeout of 0 ends here after one look at the queue, without a poll. Less than a
            // whole millisecond left also rounds down to 0 and ends the wait.
            if (left.count() <= 0) {
                return WindowQuiet;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd waits[2] = {{ConnectionNumber(displayOf(watch)), POLLIN, 0}, {alsoWatch, POLLIN, 0}};
        const int ready = poll(waits, alsoWatch >= 0 ? 2 : 1, wait);
        // An interrupted poll goes round again, with the time left worked out anew.
        if (ready < 0) {
            continue;
        }
        // Comes before the display's own events; a change that arrived together with it stays on
        // the connection for the next call.
        if (alsoWatch >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            return WindowOther;
        }
        if ((waits[0].revents & (POLLHUP | POLLERR)) != 0) {
            return WindowGone;
        }
    }
}

bool captureWatchedWindow(WindowWatch* watch, RgbPicture* picture, std::string* why)
{
    Display* display = displayOf(watch);
    XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    const bool read = readX11Window(display, watch->window, "Plasticarium", picture, why);
    // Waits for the server's answers to the reading while ignoreXError is still in place.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    return read;
}

void closeWindowWatch(WindowWatch* watch)
{
    // Null after a failed start or an earlier close, so closing twice does no harm.
    if (watch->display != nullptr) {
        Display* display = displayOf(watch);
        XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
        // The damage object may have gone with its window. The error this then brings is collected
        // by the XSync before the old handler returns.
        XDamageDestroy(display, watch->damage);
        XSync(display, False);
        XSetErrorHandler(previousHandler);
        XCloseDisplay(display);
    }
    *watch = WindowWatch();
}
