// Files and folders only their owner may read: the library keeps messages,
// tokens and received files, so what it creates is owner-only whatever the
// host's umask.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

// Creates path as an empty owner-only file when it does not exist; an
// existing file is left as it is. False when it neither exists nor can be
// made (a missing folder, a link to nowhere).
bool CreatePrivateFile(const std::string& path);
// Makes path and its missing parents, each new folder owner-only; folders
// already there keep their mode. True when path is a folder afterwards.
bool MakePrivateFolders(const std::string& path);
// A new owner-only file with a short name of its own in the folder of path,
// opened for writing ("wb"); temp receives its path. Null when it cannot be
// made. Its name does not grow with path's, so any name that fits its folder
// can be written through it and renamed into place.
std::FILE* OpenTempBeside(const std::string& path, std::string& temp);
