#include "logic/group_update_page.h"

#include <json/value.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/json_util.h"
#include "base/plain_json.h"
#include "base/utils.h"
#include "net/http_msg.h"

namespace {

// The members of a group element that a record takes, by index; the two
// lists last.
enum TGroupMember : unsigned {
  kGroupid,
  kRole,
  kStatus,
  kVersion,
  kType,
  kBanall,
  kBanurl,
  kBanchat,
  kBanpic,
  kBanmsg,
  kBanscreenshot,
  kBanuser,
  kBanchild,
  kTitle,
  kMaxmember,
  kMembercount,
  kParentid,
  kParentname,
  kParentlogo,
  kGroupname,
  kFullspell,
  kInitspell,
  kLogo,
  kSurl,
  kEntrytime,
  kGroupboard,
  kInfo,
  kTopmsg,
  kOwner,
  kAdmin,
  kGroupMembers
};
constexpr std::string_view kGroupMemberNames[kGroupMembers] = {
    "groupid", "role",      "status",     "version",    "type",       "banall",    "banurl",     "banchat",
    "banpic",  "banmsg",    "banscreenshot", "banuser", "banchild",   "title",     "maxmember",  "membercount",
    "parentid", "parentname", "parentlogo", "groupname", "fullspell", "initspell", "logo",       "surl",
    "entrytime", "groupboard", "info",     "topmsg",     "owner",      "admin"};

// One element's members as the JSON helpers read them: each text as
// GetJsonString gives it ("" when missing), whether "parentid" is there, and
// the member names of the first object of "owner" and of "admin" in
// ascending byte order (none when the list or its first object is missing).
struct TGroupElement {
  std::string text[kOwner];
  bool hasParentid = false;
  std::vector<std::string> owner;
  std::vector<std::string> admin;
};

// The record of an element; a non-empty "entrytime" of a record with a
// version sets details.
TGroupInfo RecordFromElement(const TGroupElement& e, bool& details) {
  auto number = [&](TGroupMember m) { return AtoiText(e.text[m]); };
  TGroupInfo g;
  g.groupid = e.text[kGroupid];
  g.role = number(kRole);
  g.status = number(kStatus);
  g.version = number(kVersion);
  if (g.version == 0) return g;
  g.changed = 1;
  for (auto [m, field] : {std::pair{kType, &TGroupInfo::type}, {kBanall, &TGroupInfo::banall},
                          {kBanurl, &TGroupInfo::banurl}, {kBanchat, &TGroupInfo::banchat},
                          {kBanpic, &TGroupInfo::banpic}, {kBanmsg, &TGroupInfo::banmsg},
                          {kBanscreenshot, &TGroupInfo::banscreenshot}, {kBanuser, &TGroupInfo::banuser},
                          {kBanchild, &TGroupInfo::banchild}, {kTitle, &TGroupInfo::title},
                          {kMaxmember, &TGroupInfo::maxmember}, {kMembercount, &TGroupInfo::usercount}}) {
    g.*field = number(m);
  }
  if (e.hasParentid) {
    g.parentid = e.text[kParentid];
    g.writeParentId = 1;
  }
  for (auto [m, field] : {std::pair{kParentname, &TGroupInfo::parentname}, {kParentlogo, &TGroupInfo::parentlogo},
                          {kGroupname, &TGroupInfo::groupname}, {kFullspell, &TGroupInfo::fullspell},
                          {kInitspell, &TGroupInfo::initspell}, {kLogo, &TGroupInfo::grouplogo},
                          {kSurl, &TGroupInfo::surl}, {kEntrytime, &TGroupInfo::entrytime},
                          {kGroupboard, &TGroupInfo::gboard}, {kInfo, &TGroupInfo::groupinfo}}) {
    g.*field = e.text[m];
  }
  g.gmsg = UrlDecode(e.text[kTopmsg]);
  if (!g.entrytime.empty()) details = true;
  if (!e.owner.empty()) g.craccount = e.owner.front();
  for (const std::string& admin : e.admin) {
    if (!g.admins.empty()) g.admins += ",";
    g.admins += admin;
  }
  return g;
}

// The names of the first object of the array `member` (in ascending byte
// order, as the JSON library lists them); none when the array or object is
// missing.
std::vector<std::string> FirstObjectNames(const Json::Value& element, const char* member) {
  const Json::Value* list = element.find(member, member + std::char_traits<char>::length(member));
  if (!list || !list->isArray() || list->empty() || !(*list)[0].isObject()) return {};
  return (*list)[0].getMemberNames();
}

// A page read in one pass; a repeated member that is kept is left to the
// JSON library.
class TGroupPagePlainReader {
 public:
  explicit TGroupPagePlainReader(const std::string& text) : json_(text) {}

  bool Read(TGroupUpdatePage& page) {
    page.object = true;
    return json_.ReadServiceReply(page.code, page.result, [&](std::string_view key, unsigned& seen) {
      return ResultMember(key, seen, page);
    });
  }

 private:
  // Members kept in "result", by bit.
  enum : unsigned { kList = 1, kEndtable = 2, kEndid = 4 };

  bool ResultMember(std::string_view key, unsigned& seen, TGroupUpdatePage& page) {
    for (auto [name, bit, to] : {std::tuple{"endtable", kEndtable, &page.endtable}, {"endid", kEndid, &page.endid}}) {
      if (key != name) continue;
      return TPlainJsonReader::First(seen, bit) && json_.ReadNumber(2, *to);
    }
    if (key != "group") return json_.SkipValue(2);
    if (!TPlainJsonReader::First(seen, kList)) return false;
    if (!json_.Next('[')) return json_.SkipValue(2);
    page.list = true;
    return json_.ReadArray(2, [&]() {
      if (!json_.Next('{')) return json_.SkipValue(3);
      TGroupElement element;
      const bool read = json_.ReadObject(
          3, [&](std::string_view name, unsigned& kept) { return ElementMember(name, kept, element); });
      if (!read) return false;
      page.groups.push_back(RecordFromElement(element, page.details));
      return true;
    });
  }

  bool ElementMember(std::string_view key, unsigned& seen, TGroupElement& element) {
    unsigned m = 0;
    while (m < kGroupMembers && key != kGroupMemberNames[m]) ++m;
    if (m == kGroupMembers) return json_.SkipValue(4);
    if (!TPlainJsonReader::First(seen, 1u << m)) return false;
    if (m == kOwner || m == kAdmin) return ReadFirstObjectNames(m == kOwner ? element.owner : element.admin);
    if (m == kParentid) element.hasParentid = true;
    return json_.ReadValue(4, element.text[m]);
  }

  // The names of the first element of an array when it is an object.
  bool ReadFirstObjectNames(std::vector<std::string>& names) {
    if (!json_.Next('[')) return json_.SkipValue(4);
    bool first = true;
    return json_.ReadArray(5, [&]() {
      const bool named = first && json_.Next('{');
      first = false;
      if (!named) return json_.SkipValue(5);
      const bool read = json_.ReadObject(6, [&](std::string_view name, unsigned&) {
        names.emplace_back(name);
        return json_.SkipValue(6);
      });
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      return read;
    });
  }

  TPlainJsonReader json_;
};

}  // namespace

bool ReadPlainGroupUpdatePage(const std::string& text, TGroupUpdatePage& page) {
  return TGroupPagePlainReader(text).Read(page);
}

TGroupUpdatePage ReadGroupUpdatePage(const std::string& text) {
  return ReadPlainOrDocument(text, ReadPlainGroupUpdatePage, ReadGroupUpdateDocument);
}

TGroupUpdatePage ReadGroupUpdateDocument(const std::string& text) {
  TGroupUpdatePage page;
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  if (!root.isObject()) return page;
  page.object = true;
  page.code = json.GetJsonInt(root, "code");
  const Json::Value* result = root.find("result", "result" + 6);
  if (!result || !result->isObject()) return page;
  page.result = true;
  page.endtable = json.GetJsonInt(*result, "endtable");
  page.endid = json.GetJsonInt(*result, "endid");
  const Json::Value* list = result->find("group", "group" + 5);
  if (!list || !list->isArray()) return page;
  page.list = true;
  for (const Json::Value& e : *list) {
    if (!e.isObject()) continue;
    TGroupElement element;
    for (unsigned m = 0; m < kOwner; ++m) element.text[m] = json.GetJsonString(e, std::string(kGroupMemberNames[m]));
    element.hasParentid = json.HasJsonMember(e, "parentid") != 0;
    element.owner = FirstObjectNames(e, "owner");
    element.admin = FirstObjectNames(e, "admin");
    page.groups.push_back(RecordFromElement(element, page.details));
  }
  return page;
}
