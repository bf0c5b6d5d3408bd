// The layout of the two local databases of an account: the account database
// "VordaChat.db" with its nine tables, and the companion database that holds
// only the saved values. Tables are created from these statements when they
// are missing; indexes and column additions run at every open and fail
// harmlessly when already present.
#pragma once

#include <vector>

// Creation statements of the account database, in creation order: vd_saveinfo,
// vd_groupnotifymessage, vd_messagenew, vd_message, vd_group, vd_groupuser,
// vd_contact, vd_redlist, vd_remark.
const std::vector<const char*>& AccountTableStatements();
// Creation statements of the companion database: vd_saveinfo only.
const std::vector<const char*>& InfoTableStatements();
// The index statements of the account database, in order.
const std::vector<const char*>& AccountIndexStatements();
// The column additions that bring older account databases up to date, in order.
const std::vector<const char*>& AccountColumnAdditions();
