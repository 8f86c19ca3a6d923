#pragma once
// The last line a helper program wrote to its log (platform/program_run.h),
// which says why it failed or what it made: the ffmpeg program's reason,
// plasticarium-export's summary or error.
//
// Issues: the whole log is read; the helpers' logs are a few lines.

#include <string>

// The log's last line without its line end; "" for a missing or empty log.
std::string lastLogLine(const std::string& path);
