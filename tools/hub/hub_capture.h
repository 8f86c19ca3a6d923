#pragma once
// The hub's picture of the viewer's window, taken by plasticarium-export
// (its `picture` command, beside the hub) as a child the hub's loop does
// not wait on: the hub itself never opens the display, and its clients go
// on while the capture runs. The PNG and the exporter's messages go to a
// folder of the capture's own, made new under a random name in the
// system's scratch folder (so no link planted there is followed), and
// removed with everything in it once the PNG is read.
//
// Issues: the exporter captures the window titled as the viewer's on the
// display the hub was started on (DISPLAY); the hub of a session on
// another display gets another window's picture, or none.

#include <string>

#include "platform/program_run.h"

struct HubCapture {
    RunningProgram program;
    int ticket = 0;  // the request it answers (hub_pictures.h)
    std::string folder;
};

// Starts the capture for request `ticket`. False, with the reason, when the
// exporter cannot be started.
bool captureStart(HubCapture* capture, int ticket, std::string* why);

// Whether the capture has ended, without waiting; once it has, *taken says
// whether it made a picture, with its PNG file's bytes in *png, else *why.
bool captureEnded(HubCapture* capture, bool* taken, std::string* png, std::string* why);

// A capture still running when the hub ends: waited for, and its folder gone.
void captureAbandon(HubCapture* capture);
