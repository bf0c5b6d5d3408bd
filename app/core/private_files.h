// The program's own folders (data, settings, cache, logs) and what it writes
// there are its user's alone: messages, tokens, received files and logs are
// no other local user's to read, whatever the umask. Files the person saves
// elsewhere keep the usual mode (usualFileMode).
#pragma once

#include <sys/types.h>

#include <QString>

#include "base/private_file.h"

// Opens path with flags (O_WRONLY, O_APPEND, O_EXCL, O_NOFOLLOW...), creating
// it owner-only when missing: the descriptor, or -1 with errno.
int openPrivateFile(const QString& path, int flags);
// Makes path and its missing parents, each new folder owner-only, and makes
// path itself owner-only. True when path is a folder afterwards.
bool makePrivateFolder(const QString& path);
// Takes group and other rights away from root and everything below it
// (links are neither followed nor changed): what an earlier version made
// readable by all.
void tightenPrivateTree(const QString& root);
// At start: the data, settings and cache folders made owner-only and tightened
// with everything in them, and the settings file made owner-only before its
// first write.
void securePrivateFolders();
// The mode a new file of the person's own gets: 0666 less the umask.
mode_t usualFileMode();
