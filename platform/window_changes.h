#pragma once
// Being told when a window's picture changes, so that a film takes a frame
// when the viewer has drawn one and never on a clock: the X Damage
// extension reports each change of the watched window on a display
// connection of the watcher's own (opened on DISPLAY).
//
// The report is of drawing, not of a new picture: a viewer that draws flat
// out reports a change every frame, the same picture or not, so the caller
// compares what it reads.
//
// Issues:
// - Windows has no such report: watchWindowChanges fails there (and on an X
//   server without the extension), and the caller says what it does instead.
// - The window is found once, by its exact title; one that closes ends the
//   watch (waitWindowChange then reports WindowGone).

#include <string>

#include "platform/window_capture.h"

struct WindowWatch {
    // The display connection, the damage object and the window, as the
    // window system names them; opaque outside platform/.
    void* display = nullptr;
    unsigned long damage = 0;
    unsigned long window = 0;
    int damageEvent = 0;
};

// Starts watching the window titled `title`. False, with the reason (no
// display, no Damage extension, no such window), otherwise.
bool watchWindowChanges(const char* title, WindowWatch* watch, std::string* why);

enum WindowWait {
    WindowChanged,  // drawn into since the last report
    WindowQuiet,    // the time ran out with no change
    WindowOther,    // `alsoWatch` became readable first
    WindowGone,     // the window or the display went away
};

// Waits up to timeoutMs (-1: no limit) for a change of the window, or until
// the file descriptor `alsoWatch` is readable (-1: none). Changes reported
// meanwhile are taken together as one.
WindowWait waitWindowChange(WindowWatch* watch, int timeoutMs, int alsoWatch);

// Reads the watched window's picture on the watch's own connection (no
// search by title, no new connection): what a film takes at each change.
bool captureWatchedWindow(WindowWatch* watch, RgbPicture* picture, std::string* why);

void closeWindowWatch(WindowWatch* watch);
