#include "fakes/list_fakes.h"

void FakeSessionListModel::wipeData() {
  call("wipeData");
  setRows({});
}

void FakeSessionListModel::resetUnReadMsgCount(const QString& account) {
  unread_.remove(account);
  call("resetUnReadMsgCount", {account});
}
