#pragma once
// Writing a file whole, for every file the programs write: the new content
// goes into a scratch file beside the target, which is flushed to the disk
// and then moved over the target in one step. A reader, a crash or a full
// disk sees the old file or the new one, never a part; a failed write leaves
// the old file as it was and no scratch file behind.
//
//     FileWrite out;
//     if (!beginFileWrite(path, NewFileShared, &out, &why))
//         ... report why
//     std::fputs(text, out.file);          // or any writer that takes a FILE*
//     if (!finishFileWrite(&out, &why))    // abandonFileWrite(&out) to give up
//         ... report why: the old file is whole
//
// or, for bytes at hand, writeWholeFile(path, bytes, NewFileShared, &why).
// A program that writes the file itself (an encoder run as a child) writes
// to `out.scratch` while out.file stays open; finishFileWrite then syncs
// and moves it as for any other.
//
// A link at the path is honoured: the file it leads to (through any chain of
// links) is the one replaced, and the link stays. The scratch file is made
// exclusively under a random name in that file's folder (".NAME." and six
// random letters), so a link planted where it will be is never followed.
//
// Issues: the move gives the file a new identity, so hard links to the old
// one keep the old content, and a file's owner becomes the writer; a folder
// the user may not write in cannot take a scratch file, so a file there that
// they may write is refused. On Windows links are not followed (the C++
// library reads none there).

#include <cstdio>
#include <string>

#include "platform/file_replace.h"

struct FileWrite {
    // Where the content goes, from beginFileWrite to finishFileWrite.
    FILE* file = nullptr;
    // The file to be replaced (the end of the path's links) and the scratch
    // file that will take its place.
    std::string target;
    std::string scratch;
};

// The file that `path` names at the end of its links: `path` itself when it
// is no link (or does not exist). False, with *why, for a loop of links.
bool followLinks(const std::string& path, std::string* target, std::string* why);

// Starts a write of `path`. False, with *why naming the file and what the
// system said, when no scratch file can be made (a missing folder, one
// that is read-only or full).
bool beginFileWrite(const std::string& path, NewFileAccess access, FileWrite* write,
                    std::string* why);

// Flushes the scratch file, pushes it to the disk and moves it over the
// target. False, with *why naming the file and what failed, when any step
// fails (a write error of the stream included): then the scratch file is
// gone and the target is as it was (*why says so, or that no file was
// made where none was).
bool finishFileWrite(FileWrite* write, std::string* why);

// Gives the write up: the scratch file is removed, the target untouched.
void abandonFileWrite(FileWrite* write);

// A write that makes a new file and never replaces one (a record of a
// session): beginNewFileWrite refuses a path where anything is (a file, a
// folder, a link even to nothing), *why saying so; finishNewFileWrite
// moves the scratch file there only where still nothing is. When something
// has come there meanwhile it stays untouched, and so does the scratch
// file, whose path *why gives, with the content whole.
bool beginNewFileWrite(const std::string& path, NewFileAccess access, FileWrite* write,
                       std::string* why);
bool finishNewFileWrite(FileWrite* write, std::string* why);

// `bytes` as the whole new content of `path`.
bool writeWholeFile(const std::string& path, const std::string& bytes, NewFileAccess access,
                    std::string* why);
