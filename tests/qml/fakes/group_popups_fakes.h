// Fakes of the lists behind the group administration popups that the
// group list fakes do not cover.
#pragma once

#include "fakes/groups_fakes.h"

// groupChildManagerProxy: the child groups as the child-group window lists
// and filters them; the filter texts recorded.
class FakeChildGroupProxy : public FakeGroupMemberList {
  Q_OBJECT

 public:
  using FakeGroupMemberList::FakeGroupMemberList;

  Q_INVOKABLE void startFilter(const QString& text) { call("startFilter", {text}); }
};
