// Openers of an account's two databases and of the older save file.
#pragma once

#include <memory>
#include <string>

#include "db/sqlite_db.h"

class TDBManager;
class InfoDBManager;
class TSaveInfoFile;

// The per-account database with its layout brought up to date and every
// message left in send state 2 (sending) marked failed (0). A damaged file
// (corrupt, failing the quick check, or marked by a statement that found it
// damaged) is moved aside and replaced by a fresh database, with one line
// printed; any other failure (a file locked past the busy time-out, no
// permission) leaves the file as it was. Null on failure, with "Create
// Database error" printed.
std::shared_ptr<TDBManager> OpenAccountDatabase(const std::string& path,
                                                int busyTimeoutMs = TSQLiteDB::kDefaultBusyTimeoutMs);
// The companion database, opened the same way.
std::shared_ptr<InfoDBManager> OpenInfoDatabase(const std::string& path,
                                                int busyTimeoutMs = TSQLiteDB::kDefaultBusyTimeoutMs);
// The loaded save file; null for an empty path.
std::shared_ptr<TSaveInfoFile> OpenSaveInfoFile(const std::string& path);
