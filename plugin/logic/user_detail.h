// One user's details as the user service describes them (a getdetail.do
// result, an element of a getdetaillist.do page), and the two places they are
// kept: the row of vd_contact and the contact-cache record.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>

#include "db/sqlite_db.h"
#include "logic/contact_cache.h"

struct TUserDetail {
  int64_t userid = 0;
  std::string account;
  std::string mobile;  // decrypted; "" when it could not be
  std::string email;
  std::string name;
  std::string fullspell;
  std::string initspell;
  std::string summary;
  std::string logo;
  std::string biglogo;
  int version = 0;  // "userversion"
  int champflag = 0;
  std::string legalizetag;
  int crowntype = 0;
  int authtype = 0;
};

// Reads the members of a user object. Returns false when "userid" is not a
// whole decimal number: such a user is never stored, since the id is the
// row's key. The other members are read all the same.
bool ReadUserDetail(const Json::Value& user, TUserDetail& detail);
// The same from text(name), the text Plugin::GetJsonString gives a member
// ("" when missing); numbers are read from their texts.
bool ReadUserDetail(const std::function<std::string(const char*)>& text, TUserDetail& detail);

// The statement that replaces the user's vd_contact row, every value bound.
TSqlStatement ContactRowStatement(const TUserDetail& detail, int isfriend, const std::string& modifytime);

// The user's contact-cache record.
TContactInfo ContactRecord(const TUserDetail& detail, int isfriend);
