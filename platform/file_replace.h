#pragma once
// The system's part of writing a file whole (platform/file_write.h builds on
// it): a scratch file made beside the target, pushed to the disk, then moved
// over the target in one step, so that a reader sees the old file or the
// new one, never a part.
//
// POSIX: mkostemp makes the scratch file (O_EXCL under a random name, so a
// link planted at any name is never followed), fsync pushes it, rename moves
// it. Windows: CreateFile with CREATE_NEW under a name from rand_s,
// FlushFileBuffers, and MoveFileEx(MOVEFILE_REPLACE_EXISTING), since the C
// runtime's rename refuses a target that exists.
//
// Issues: on Windows the names go through the ANSI code page, as fopen
// takes them, not UTF-8.

#include <cstdio>
#include <string>

// Who may read a file that a write makes new (one that replaces a file
// keeps that file's permissions).
enum NewFileAccess {
    NewFileShared,   // as the user's umask allows, like any file made with fopen
    NewFilePrivate,  // the user alone (a history of what they typed)
};

// Moves `from` over `to`, replacing any file there. False when it could not,
// with the system's words in *why when it is given.
bool replaceFile(const std::string& from, const std::string& to, std::string* why = nullptr);

// Moves `from` to `to` only where no file is: never over one (POSIX: a hard
// link made exclusively, then the old name removed; Windows: MoveFileEx
// without replacing). False with the system's words in *why, the file
// still at `from`.
bool placeFile(const std::string& from, const std::string& to, std::string* why);

// Makes a new, empty scratch file in `folder` ("" for the working folder),
// exclusively, under a name that starts with `stem` and ends with random
// letters, open for writing in binary. Its permissions are those of the
// file `like` when that exists, else as `access` says. On success *scratch
// is its path and *file its stream; false with the system's words in *why.
bool createScratchFile(const std::string& folder, const std::string& stem, const std::string& like,
                       NewFileAccess access, std::string* scratch, FILE** file, std::string* why);

// Flushes `file` to the disk (beyond the C library's buffer). False with the
// system's words in *why.
bool syncFile(FILE* file, std::string* why);

// Pushes a folder's entries (a file just moved there) to the disk, where
// the system needs that; a failure is no failure of the write.
void syncFolder(const std::string& folder);
