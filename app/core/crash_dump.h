// Bookkeeping of the crash dump between a crash and the next login: the
// dump file beside the executable, the mark "HasCrashDumpFile" at the top
// level of the settings, the upload, and the clean-up after its answer.
#pragma once

#include <QString>

struct UIMessage;

// The dialog id of the upload, 0xFFF30901 as a signed 32-bit value.
inline constexpr int kCrashDumpDialogID = -849663;

// The executable's folder (up to its last "/") + "CrashDumpFile_" + the
// top-level "Version" (default "default1") + ".dmp"; the relative name
// "CrashDumpFile_default.dump" when the executable's path has no "/".
QString getCrashDumpFilePath();
// Stores the mark at the top level.
void setHasCrashDumpFile(bool has);
// With the mark set and the file present, queues one upload (request 200105)
// of the file and returns true; otherwise does nothing and returns false.
bool uploadCrashDumpFile();
// For the answer of the upload only (code 200105, the upload's dialog id,
// status 0 and a reply whose "code" is 1): deletes the file and clears the
// mark. Any other delivery, a failed upload included, keeps both for the
// next login.
void removeCrashDumpFile(const UIMessage* pMsg);
