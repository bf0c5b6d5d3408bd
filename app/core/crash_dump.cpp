/*
 * Tracks a crash dump through a stored flag and a file named after the version.
 * uploadCrashDumpFile sends it when both are there, and removeCrashDumpFile clears both once the
 * reply accepts it. After a failed upload they stay, so a later call can send the dump again.
 */
#include "core/crash_dump.h"

#include <QFile>
#include <QStandardPaths>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"

namespace {

const QString kHasCrashDumpFile = QStringLiteral("HasCrashDumpFile");
const QString kVersionKey = QStringLiteral("Version");
constexpr int kUploadDumpRequest = 200105;

}  // namespace

// In the program's data folder, which the program may write wherever it is
// installed or built.
QString getCrashDumpFilePath() {
  // Upload and removal each work out this path anew, so they meet the same file only while the
  // stored version is unchanged.
  const QString version = HConfig::instance()->valueInGroup(kVersionKey, QString(), QStringLiteral("default1")).toString();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/CrashDumpFile_" + version + ".dmp";
}

void setHasCrashDumpFile(bool has) { HConfig::instance()->setValueInGroup(kHasCrashDumpFile, QString(), has); }

bool uploadCrashDumpFile() {
  if (!HConfig::instance()->valueInGroup(kHasCrashDumpFile, QString(), false).toBool()) return false;
  const QString path = getCrashDumpFilePath();
  if (!QFile::exists(path)) return false;
  VLOG << path;
  ImUiInterface::instance()->UploadDumpFile(kCrashDumpDialogID, path.toUtf8().constData());
  return true;
}

void removeCrashDumpFile(const UIMessage* pMsg) {
  // Replies to other requests or for other dialogs must not delete the dump.
  if (!pMsg || pMsg->m_Method != kUploadDumpRequest || pMsg->m_nDialogID != kCrashDumpDialogID) return;
  // Both are needed: a status of 0 and a "code" of 1 in the reply's JSON.
  const bool accepted =
      pMsg->m_nStatus == 0 && ImUiInterface::convJsonToVariantMap(pMsg->m_Arg1).value("code").toInt() == 1;
  VLOG << "status = " << pMsg->m_nStatus << " accepted = " << accepted;
  if (!accepted) return;
  const QString path = getCrashDumpFilePath();
  if (QFile::exists(path)) QFile::remove(path);
  setHasCrashDumpFile(false);
}
