/*
 * Builds a "getinfo" command for one group as JSON and hands it to the core; nothing of the group
 * is returned here.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_p.h"

// The group's data from the server; the reply refreshes it.
void ImGroupManager::getGroupInfo(const QString& groupid, bool isFromGroupInfoPage) {
  VLOG << groupid << isFromGroupInfoPage;
  TAPIInterface* core = ImUiInterface::instance();
  d->m_bFromInfoPage = isFromGroupInfoPage;
  const QJsonObject command{{"transid", QString::fromUtf8(core->NewTransID(""))},
                            {"language", "zh-CN"},
                            {"cmd", "getinfo"},
                            {"groupid", groupid}};
  // Stored before the command goes out, so the id is already in place if a reply is handled while
  // GroupCommand still runs.
  d->m_nGetInfoDid = core->CreateDialogID();
  core->GroupCommand(d->m_nGetInfoDid, QJsonDocument(command).toJson().constData());
}
