#pragma once
// Starting a program beside us, for the panel's --launch: the viewer and
// the hub, in the folder that holds them and the viewer's shaders.

#include <string>
#include <vector>

#include "platform/executable_folder.h"

// Starts `program` (a path) with `folder` as its working directory, in a
// session of its own so that it outlives us. Its standard output and error
// go to ours, or, when `logFile` names a file, are appended to that file
// (its input then reads nothing). On Windows it never gets a console
// window, so none can be closed under it. False with the reason in *why
// when it could not be started.
bool launchProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& logFile, std::string* why);
