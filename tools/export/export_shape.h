#pragma once
// plasticarium-export shape: the model as the viewer draws it, written as a
// file. The viewer's state comes on standard input as the session hub's
// state lines (protocol/watch_lines.h: state, surface, lattice), which the
// clients write from the state they follow (tools/client/watch_state.h).

#include <cstdio>

#include "tools/export/export_options.h"

// Returns the exit status; the summary goes to out, a failure to err.
int runExportShape(const ExportOptions& options, int argc, char** argv, FILE* in, FILE* out,
                   FILE* err);
