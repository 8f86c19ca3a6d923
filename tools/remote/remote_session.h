#pragma once
// The I/O loop of plasticarium-remote: sends each command's messages, paces
// sweeps and waits, and reads exactly the replies that are due, printing
// each as its three digits on a line of its own.

#include <cstdio>
#include <string>

#include "platform/window_changes.h"
#include "tools/client/film_recorder.h"
#include "tools/client/script.h"
#include "tools/client/viewer_link.h"
#include "tools/client/viewer_model.h"

struct RemoteSession {
    ViewerLink link;
    ViewerModel model;
    int replyTimeoutMs = 2000;
    // Through a hub, other clients may change the mode after the join: a
    // missing reply then says so rather than blame the one-client rule.
    bool throughHub = false;
    // Through a hub: where its watch is and the number it gave this link,
    // for the pictures the hub takes.
    std::string hubHost;
    int hubWatchPort = 0;
    int hubClient = -1;
    // Lines come from the prompt, where a line has no number: a failure is
    // told as "<text>: <why>".
    bool atPrompt = false;
    FILE* out = nullptr;
    FILE* err = nullptr;
    // Progress instead of replies: each mark is told as "stage N of M:
    // NAME" (M the script's marks, 0 when not known: "stage N: NAME").
    bool progress = false;
    int marksDone = 0;
    int marks = 0;
    // The film being made (film FILE ... film end): a frame after each line
    // that sent something, each sweep step, and each change the window
    // reports while the script waits.
    FilmRecorder film;
    bool filming = false;
    WindowWatch watch;
    bool watching = false;
};

// Runs one checked line. Returns false when it failed (connection gone, or
// a due reply did not come within the reply timeout); the reason is already
// printed on err as "line N: <text>: <why>" (at the prompt "<text>: <why>").
// After a missed reply the model is no longer trusted.
bool runLine(RemoteSession* session, const ScriptLine& line);

// Prints a reply as its digits on a line of its own, and flushes; nothing
// when the session shows its progress instead.
void printReply(RemoteSession* session, const std::string& reply);

// Prints a bad line's report on err, and flushes.
void reportBadLine(RemoteSession* session, const std::string& report);

// Ends a film still being made when the script or the prompt ends (its
// frames so far are kept); false when it could not be written.
bool endFilm(RemoteSession* session);
