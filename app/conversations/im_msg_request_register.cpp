/*
 * Tracks which message each outstanding request belongs to and lets one download per message id
 * run at a time. startDownload adds an entry and runs it if it is alone; onNotify marks the front
 * entry as ended, and finishDownload, put off through afterBroadcast, removes it and starts the
 * next. Translations and recalled rows are plain lookups beside that queue.
 */
#include "conversations/im_msg_request_register.h"

#include "core/app_log.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "core/unasked_fetch_gate.h"

ImMsgRequestRegister* ImMsgRequestRegister::instance() { return HSingleton<ImMsgRequestRegister>::instance(); }

ImMsgRequestRegister::ImMsgRequestRegister() : QObject(nullptr) { subscribeToNotify(this); }

int ImMsgRequestRegister::downloadStateAfter(int result) {
  constexpr int kDownloadTooLarge = 5;
  switch (result) {
    case 0:
      return HGlobal::Downloaded;
    case kDownloadTooLarge:
      return HGlobal::DownloadTooLarge;
    default:
      return HGlobal::DownloadFailed;
  }
}

ImMsgRequestRegister::~ImMsgRequestRegister() = default;

bool ImMsgRequestRegister::startDownload(int id, bool isVideo, const QString& path, const QString& unaskedUrl,
                                         std::function<void()> start) {
  QList<TWaiting>& queue = m_downloads[id];
  // An ended entry is no duplicate: the same download asked for while its answer is still being
  // broadcast is queued and starts afterwards.
  for (const TWaiting& waiting : queue)
    if (waiting.isVideo == isVideo && waiting.path == path && !waiting.ended) return false;
  queue.append({isVideo, path, unaskedUrl, start});
  if (queue.size() > 1) {
    VLOG << "id = " << id << " waits for the download in flight";
    return false;
  }
  start();
  return true;
}

void ImMsgRequestRegister::registerTranslation(int id) { registerTranslation(id, id); }

void ImMsgRequestRegister::registerTranslation(int dialogId, int messageId) {
  m_translations.insert(dialogId, messageId);
}

int ImMsgRequestRegister::translationMessage(int dialogId) const { return m_translations.value(dialogId, 0); }

QList<int> ImMsgRequestRegister::translationDialogs(int messageId) const { return m_translations.keys(messageId); }

ImMsgRequestRegister::Kind ImMsgRequestRegister::kindOf(int id) const {
  auto it = m_downloads.constFind(id);
  // An ended front entry still counts here, though not in isDownloading, so a model can recognise
  // the answer even if the register heard it first. A download wins over a translation with the
  // same number.
  if (it != m_downloads.constEnd() && !it->isEmpty()) return it->first().isVideo ? VideoDownload : MainDownload;
  return m_translations.contains(id) ? Translation : None;
}

bool ImMsgRequestRegister::isDownloading(int id, bool isVideo) const {
  for (const TWaiting& waiting : m_downloads.value(id))
    if (waiting.isVideo == isVideo && !waiting.ended) return true;
  return false;
}

void ImMsgRequestRegister::afterBroadcast(const UIMessage* answer, const QString& key, std::function<void()> action) {
  // An answer's memory lives until its broadcast ends and the queued run
  // below comes before any answer created after that, so the address tells
  // answers apart while their work is pending.
  const QString fullKey = QString::number(reinterpret_cast<quintptr>(answer)) + "/" + key;
  if (m_pendingKeys.contains(fullKey)) return;
  m_pendingKeys.insert(fullKey);
  // Only the first action schedules a run, so this test must come before the append.
  if (m_pending.isEmpty()) QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
  m_pending.append(std::move(action));
}

void ImMsgRequestRegister::runPending() {
  // The list is copied and emptied before the actions run, so an action that calls afterBroadcast
  // again schedules a new run instead of having its entry cleared unseen.
  const QList<std::function<void()>> actions = m_pending;
  m_pending.clear();
  m_pendingKeys.clear();
  for (const auto& action : actions) action();
}

void ImMsgRequestRegister::onNotify(const UIMessage* pMsg) {
  if (pMsg->m_Method != 200104) return;
  const int id = pMsg->m_nDialogID;
  auto it = m_downloads.find(id);
  // Ends for unregistered ids stop here, and so does a repeated end for the same front entry,
  // which could otherwise remove the next download too.
  if (it == m_downloads.end() || it->isEmpty() || it->first().ended) return;
  TWaiting& download = it->first();
  download.ended = true;
  const QString unaskedUrl = download.unaskedUrl;
  afterBroadcast(pMsg, "download", [this, id] { finishDownload(id); });
  if (!unaskedUrl.isEmpty())
    UnaskedFetchGate::instance()->end(unaskedUrl, downloadStateAfter(pMsg->m_nStatus), pMsg->m_Arg1.toLongLong());
}

// With a main file running and a video waiting under id 7, this removes the first and starts the
// video, and kindOf(7) changes from MainDownload to VideoDownload.
void ImMsgRequestRegister::finishDownload(int id) {
  auto it = m_downloads.find(id);
  if (it == m_downloads.end()) return;
  it->removeFirst();
  if (it->isEmpty()) {
    m_downloads.erase(it);
    return;
  }
  // The function is copied, since running it may change the list that holds it.
  const std::function<void()> next = it->first().start;
  next();
}

void ImMsgRequestRegister::finishTranslation(int id) { m_translations.remove(id); }

void ImMsgRequestRegister::keepRecalledRow(int id, const QVariantMap& row) { m_recalledRows.insert(id, row); }

// Taking removes the row, so a second call for the same id gets an empty map.
QVariantMap ImMsgRequestRegister::takeRecalledRow(int id) { return m_recalledRows.take(id); }
