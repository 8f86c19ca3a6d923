#pragma once
// plasticarium-export film: a film of the viewer's window, driven by lines
// on standard input (a client that sends the viewer its messages tells when
// each has been drawn), with the window's own change reports in between.

#include <cstdio>

#include "tools/export/export_options.h"

// Returns the exit status; messages go to err, the replies to out.
int runExportFilm(const ExportOptions& options, FILE* in, FILE* out, FILE* err);
