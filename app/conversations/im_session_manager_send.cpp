// The outgoing side of the open conversation: building and sending the six
// message kinds the chat page sends, resending, forwarding selected
// messages and one text to several conversations.
#include <QDateTime>
#include <QSize>
#include <algorithm>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_user_entity.h"
#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_thread.h"
#include "conversations/im_session_manager.h"
#include "conversations/msg_content.h"
#include "core/app_log.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/ui_core.h"
#include "desktop/h_clipboard.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"

namespace {

const char* const kSendTimeFormat = "yyyy-MM-dd hh:mm:ss";

bool hasPixelSize(int type) { return type == HGlobal::Picture || type == HGlobal::HLocation; }

// The target's {"logo", "nick"} from the local lists; empty when unknown.
QVariantMap targetCard(const QString& toUser, int totype) {
  if (totype == 1) {
    if (ImGroupEntity* group = ImGroupManager::instance()->getGroupEntity(toUser))
      return {{"logo", group->grouplogo()}, {"nick", group->groupname()}};
  } else if (ImUserEntity* user = ImContactsManager::instance()->getUserEntity(toUser)) {
    return {{"logo", user->logo()}, {"nick", user->name()}};
  }
  return {};
}

// The keys every message to a target carries: its kind and, for a group,
// the group, so a first message makes a row of the right kind.
QVariantMap targetKeys(const QString& toUser, int totype) {
  return {{"touser", toUser}, {"totype", totype}, {"fromgroup", totype == 1 ? toUser : QString()}};
}

// The outcome of preparing a message on the GUI thread: the prepared
// message (see submitPreparedMsg), or the reason it is refused.
struct TPrepared {
  QVariantMap message;
  int failure = HGlobal::None;
};

}  // namespace

ImMsgEntity* ImSessionManager::shownMsg(int id) {
  if (ImMsgEntity* row = d->listMap.value(id)) return row;
  return ImHistoryManager::instance()->sessionData()->listMap.value(id);
}

namespace {

// Everything of an outgoing message that needs the GUI thread or the disk:
// the file checks and the reduced copy of a picture, the extension object,
// the sender's and the target's keys.
TPrepared prepareMsg(const QString& toUser, const QString& content, int type, int totype, bool atAll,
                     const QStringList& atList, bool showTime) {
  TPrepared out;
  QString body = content;
  QVariantMap map = targetKeys(toUser, totype);
  if (hasPixelSize(type)) {
    // A reduced copy in the account's media folder, under a name no other
    // copy holds: two pictures in one millisecond must not share a file.
    const QString path = ImUiInterface::removeFilePrefix(body);
    const QString target = ImUiInterface::distinct(ImLoginManager::instance()->getLocalDataPath(type) +
                                                   ImUiInterface::getCurrentMSecs() + "." + HGlobal::format(path));
    body = ImUiInterface::reducePixel(path, target, false);
    // A pasted picture lives on in its copy.
    if (body != path) HClipboard::deleteSentTempImage(path);
  }
  const bool withFile = carriesOwnFile(type);
  if (withFile) {
    body = ImUiInterface::removeFilePrefix(body);
    const qint64 size = ImUiInterface::getFileSize(body);
    if (size <= 0) {
      out.failure = HGlobal::LowerLimit;
      return out;
    }
    // Files of the largest size a message may carry or larger are refused.
    if (size >= kMaxMessageFileSize) {
      out.failure = HGlobal::UpperLimit;
      return out;
    }
    map.insert("fileSize", ImUiInterface::getSizeStr(size));
    map.insert("localpath", body);
    map.insert("downloadState", 1);
    map.insert("fileName", ImUiInterface::getFileName(body));
  }
  const QString myName = QString::fromUtf8(core()->GetMyName());
  TMsgExtension extension;
  extension.fromLogo = QString::fromUtf8(core()->GetMyLogo());
  extension.fromNick = myName;
  extension.to = targetCard(toUser, totype);
  extension.atAll = atAll;
  extension.atUsers = atList;
  if (hasPixelSize(type)) {
    const QSize size = ImUiInterface::getImageSize(body);
    extension.hasSize = true;
    extension.width = size.width();
    extension.height = size.height();
    map.insert("width", size.width());
    map.insert("height", size.height());
  }
  map.insert("fromuser", QString::fromUtf8(core()->GetMyAccount()));
  map.insert("content", body);
  map.insert("sendflag", 1);
  map.insert("sendstate", 2);
  map.insert("msgtype", type);
  map.insert("revokeflag", 0);
  map.insert("champflag", core()->GetChampFlag());
  map.insert("sendtime", QDateTime::currentDateTime().toString(kSendTimeFormat));
  map.insert("fromName", myName + ": ");
  map.insert("showTime", showTime);
  out.message = {{"touser", toUser},
                 {"msgtype", type},
                 {"content", body},
                 {"file", withFile},
                 {"extension", writeMsgExtension(extension)},
                 {"map", map}};
  return out;
}

}  // namespace

QVariantMap ImSessionManagerPrivate::buildMsg(const QString& toUser, const QString& content, int type, int totype,
                                              bool atAll, const QStringList& atList) {
  VLOG << "++++++++++++++++++++++++++++++++++++++++";
  VLOG << "toUser = " << toUser << " content = " << content << " type = " << type << " totype = " << totype
       << " atAll = " << atAll << " atList = " << atList.join(",");
  VLOG << "++++++++++++++++++++++++++++++++++++++++";
  const TPrepared prepared =
      prepareMsg(toUser, content, type, totype, atAll, atList, q->itemCount() == 0);
  if (prepared.failure != HGlobal::None) {
    VWARN << "refused, reason " << prepared.failure << ": " << content;
    emit q->sendFailed(prepared.failure);
    return {};
  }
  return submitPreparedMsg(core(), prepared.message);
}

QVariantMap ImSessionManager::buildTextMsg(QString toUser, QString content, int totype, bool atAll, QStringList atList) {
  return d->buildMsg(toUser, content, HGlobal::Message, totype, atAll, atList);
}

QVariantMap ImSessionManager::buildPicMsg(QString toUser, QString filePath, int totype) {
  return d->buildMsg(toUser, filePath, HGlobal::Picture, totype, false, {});
}

QVariantMap ImSessionManager::buildGifMsg(QString toUser, QString content, int totype) {
  return d->buildMsg(toUser, content, HGlobal::Gif, totype, false, {});
}

QVariantMap ImSessionManager::buildFileMsg(QString toUser, QString filePath, int totype) {
  return d->buildMsg(toUser, filePath, HGlobal::File, totype, false, {});
}

QVariantMap ImSessionManager::buildAudioMsg(QString toUser, QString filePath, int totype) {
  return d->buildMsg(toUser, filePath, HGlobal::Audio, totype, false, {});
}

QVariantMap ImSessionManager::buildVideoMsg(QString toUser, QString filePath, int totype) {
  return d->buildMsg(toUser, filePath, HGlobal::Video, totype, false, {});
}

void ImSessionManager::sendTextMsg(QString toUser, QString content, int totype, bool atAll, QStringList atList) {
  updateDataToView(buildTextMsg(toUser, content, totype, atAll, atList));
}

void ImSessionManager::sendPicMsg(QString toUser, QString filePath, int totype) {
  updateDataToView(buildPicMsg(toUser, filePath, totype));
}

void ImSessionManager::sendGifMsg(QString toUser, QString content, int totype) {
  updateDataToView(buildGifMsg(toUser, content, totype));
}

void ImSessionManager::sendFileMsg(QString toUser, QString filePath, int totype) {
  updateDataToView(buildFileMsg(toUser, filePath, totype));
}

void ImSessionManager::sendAudioMsg(QString toUser, QString filePath, int totype) {
  updateDataToView(buildAudioMsg(toUser, filePath, totype));
}

void ImSessionManager::sendVideoMsg(QString toUser, QString filePath, int totype) {
  updateDataToView(buildVideoMsg(toUser, filePath, totype));
}

void ImSessionManager::repeatSendMsg(int id) {
  VLOG << "id = " << id;
  if (id <= 0) {
    VWARN << "never stored, cannot be resent: " << id;
    return;
  }
  core()->RepeatSendMsg(id, "");
  if (ImMsgEntity* row = d->listMap.value(id)) row->setSendstate(2);
  if (ImMsgEntity* row = ImHistoryManager::instance()->sessionData()->listMap.value(id)) row->setSendstate(2);
}

void ImSessionManager::transmitMsg(QStringList toList, int id, int totype) {
  VLOG << "toList = " << toList.join(",") << " id = " << id << " totype = " << totype;
  ImMsgEntity* row = shownMsg(id);
  if (!row) {
    VLOG << id << " id is not existing";
    return;
  }
  // The worker gets copies: the source row and both views may change or go
  // while it works.
  const QString me = QString::fromUtf8(core()->GetMyAccount());
  const QString fromName = QString::fromUtf8(core()->GetMyName()) + ": ";
  QVariantList targets;
  for (const QString& user : qAsConst(toList)) {
    QVariantMap target = targetKeys(user, totype);
    target.insert("fromuser", me);
    target.insert("fromName", fromName);
    targets.append(target);
  }
  emit d->m_pMsgThread->transmitMsg(row->getData(), targets);
}

void ImSessionManager::forwardOneByOne(QStringList toList, int totype, bool finished) {
  VLOG << "toList = " << toList.join(",") << " totype = " << totype << " finished = " << finished;
  // The selection of both views, each message once, oldest first.
  QList<int> ids;
  for (auto it = d->listMap.constBegin(); it != d->listMap.constEnd(); ++it)
    if (it.value()->selected()) ids.append(it.key());
  const QMap<int, ImMsgEntity*>& history = ImHistoryManager::instance()->sessionData()->listMap;
  for (auto it = history.constBegin(); it != history.constEnd(); ++it)
    if (it.value()->selected() && !ids.contains(it.key())) ids.append(it.key());
  std::sort(ids.begin(), ids.end());
  for (int id : qAsConst(ids)) transmitMsg(toList, id, totype);
  if (finished) {
    VLOG << "emit forwardOneByOneFinished";
    emit forwardOneByOneFinished(!ids.isEmpty());
  }
}

void ImSessionManager::sendSyncTextMsg(QStringList toList, QString content, int totype) {
  VLOG << "toList = " << toList.join(",") << " content = " << content << " totype = " << totype;
  QVariantList messages;
  for (const QString& user : qAsConst(toList)) {
    messages.append(prepareMsg(user, content, HGlobal::Message, totype, false, {}, itemCount() == 0).message);
  }
  emit d->m_pMsgThread->syncTextMsg(messages);
}
