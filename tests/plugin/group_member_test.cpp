// Member rows, reader counts, approval states, the member collector and the
// create notice of the group handler, and its writers racing each other.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "base/json_util.h"
#include "support/group_fixture.h"

namespace {

// Runs the group handler's and the cache's writing methods against the fixture's database and
// checks three things: the returned value, the rows left behind and the events the host received.
// The table-driven tests put the tables they depend on into a known state, make one call per case
// and read the result back as text through SQL, so a case is mostly its input and its expected
// row. Where a test drops a table, that step comes last, because nothing after it could use that
// table. The race tests reuse the fixture and let two threads call the same writers, then compare
// row and event counts.
constexpr char kGroup[] = "7@group.vorda.test";
constexpr char kPeer[] = "20002@vorda.test";

class GroupMemberTest : public GroupFixture {
 protected:
  // nick|role|entrytime|msgid|msgtime|userversion|champflag of the one row,
  // "" without one; "duplicate" when there are several.
  std::string MemberRow(const std::string& groupId, const std::string& account) {
    // Counting comes first so that a double insert shows up as "duplicate" instead of comparing
    // equal through one of its rows.
    const TSqlArgs key{groupId, account};
    const int n = Count("vd_groupuser", "groupid=? and account=?", key);
    if (n != 1) return n == 0 ? "" : "duplicate";
    // In SQL, joining with a NULL makes the whole text NULL. Only entrytime is wrapped in ifnull,
    // so a row without it still reads as text, as in "O'Neil|3||0|0|0|-1", where the third part is
    // empty.
    return Column("vd_groupuser", "groupid=? and account=?",
                  "nick||'|'||role||'|'||ifnull(entrytime,'')||'|'||msgid||'|'||msgtime||'|'||userversion||'|'||"
                  "champflag",
                  key);
  }
  static TGroupMember Member(const std::string& account) {
    // Only the key is filled in. What a test assigns afterwards counts as set, which is how role 0
    // (delete) differs from a role never assigned (leave alone).
    TGroupMember m;
    m.groupid = kGroup;
    m.account = account;
    return m;
  }
};

TEST_F(GroupMemberTest, MemberRowsWriteOnlyTheirSetFields) {
  // Must match the insert in the loop below value for value, in the order MemberRow joins them;
  // cases that leave a field alone expect its part of this text.
  const std::string existing = "Old|2|2026-01-01 08:00:00|50|1000|4|1";
  struct Case {
    const char* what;
    bool rowBefore;
    std::function<void(TGroupMember&)> fill;
    int64_t result;  // kRowid: the row's rowid
    std::string rowAfter;
  };
  // A marker the handler is not expected to return. The loop swaps it for two checks: the result
  // is above 0 and equals the rowid read from the table.
  constexpr int64_t kRowid = -100;
  const Case cases[] = {
      {"role 0 without a row inserts nothing", false, [](TGroupMember& m) { m.role = 0; }, 0, ""},
      {"role 0 deletes the row", true, [](TGroupMember& m) { m.role = 0; }, 0, ""},
      {"nothing set changes nothing", true, [](TGroupMember&) {}, kRowid, existing},
      {"a new row without role is a member with champflag -1", false,
       [](TGroupMember& m) { m.nick = "O'Neil"; }, kRowid, "O'Neil|3||0|0|0|-1"},
      {"a read acknowledgement moves only the read position", true,
       [](TGroupMember& m) {
         // Both values lie beyond 32 bits in this or the next case (1772000000000 and 5000000000,
         // against a limit of 4294967295), so a narrowed column or parameter would show in the
         // row.
         m.msgid = 120;
         m.msgtime = 1772000000000;
       },
       kRowid, "Old|2|2026-01-01 08:00:00|120|1772000000000|4|1"},
      {"64-bit read positions are kept whole", true, [](TGroupMember& m) { m.msgid = 5000000000; }, kRowid,
       "Old|2|2026-01-01 08:00:00|5000000000|1000|4|1"},
      {"every set field is written", true,
       [](TGroupMember& m) {
         // msgid and msgtime are left out on purpose: the expected row keeps their 50 and 1000.
         // The champflag of 0 is a set value and has to replace the 1.
         m.nick = "New";
         m.role = 1;
         m.entrytime = "2026-02-02 09:00:00";
         m.userversion = 9;
         m.champflag = 0;
       },
       kRowid, "New|1|2026-02-02 09:00:00|50|1000|9|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty table, so neither a row nor a rowid carries over from the
    // case before.
    db().Exec("delete from vd_groupuser");
    if (c.rowBefore) {
      ASSERT_EQ(db().Exec({"insert into vd_groupuser(groupid,account,nick,role,entrytime,msgid,msgtime,userversion,"
                           "champflag) values(?,?,'Old',2,'2026-01-01 08:00:00',50,1000,4,1)",
                           {kGroup, kPeer}}),
                1);
    }
    TGroupMember m = Member(kPeer);
    c.fill(m);
    const int64_t got = Handler().UpsertMember(m);
    // Read after the call, because an insert gives the row its id only then. For an update it
    // shows that the id returned is that of the existing row.
    const std::string rowid = Column("vd_groupuser", "groupid=? and account=?", "rowid", {kGroup, kPeer});
    if (c.result == kRowid) {
      EXPECT_GT(got, 0);
      EXPECT_EQ(std::to_string(got), rowid);
    } else {
      EXPECT_EQ(got, c.result);
    }
    EXPECT_EQ(MemberRow(kGroup, kPeer), c.rowAfter);
  }

  // The table is emptied so that the count over all rows proves that a member without a group id
  // was not stored under an empty key.
  db().Exec("delete from vd_groupuser");
  TGroupMember noGroup = Member(kPeer);
  noGroup.groupid.clear();
  EXPECT_EQ(Handler().UpsertMember(noGroup), 0);
  EXPECT_EQ(Count("vd_groupuser"), 0);
}

// A reader is a member whose msgid is at or past the asked message. The unread number is the
// member count less the readers and less one more: 10 - 3 - 1 = 6. With a count of 2 that would be
// -2, and 0 is expected instead.
TEST_F(GroupMemberTest, ReaderCountsNeverGoNegativeAndRefuseLargeGroups) {
  struct Case {
    const char* what;
    int usercount;  // -1: no group row
    int result;
    int unread;  // stays 77 when untouched
    std::string users;
  };
  // In the last case the refusal leaves unread at 77, yet the reader names are still appended, so
  // a caller that gets -2 can't take the list as untouched.
  const Case cases[] = {
      {"three of ten read message 5", 10, 3, 6, "pre,a@vorda.test,b@vorda.test,c@vorda.test"},
      {"a stale member count gives 0 unread", 2, 3, 0, "pre,a@vorda.test,b@vorda.test,c@vorda.test"},
      {"no group row: unread 0", -1, 3, 0, "pre,a@vorda.test,b@vorda.test,c@vorda.test"},
      {"more than 1000 members", 1001, -2, 77, "pre,a@vorda.test,b@vorda.test,c@vorda.test"},
  };
  for (const char* account : {"a@vorda.test", "b@vorda.test", "c@vorda.test"}) {
    TGroupMember m = Member(account);
    // The first letter gives the positions 5, 6 and 7. The 5 matters: it shows that a member
    // standing exactly on the message counts as a reader.
    m.msgid = 5 + (account[0] - 'a');
    ASSERT_GT(Handler().UpsertMember(m), 0);
  }
  TGroupMember behind = Member("d@vorda.test");
  // One short of message 5, so this account must appear neither in the count of 3 nor in the list.
  behind.msgid = 4;
  ASSERT_GT(Handler().UpsertMember(behind), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Exec("delete from vd_group");
    if (c.usercount >= 0) {
      ASSERT_EQ(db().Exec({"insert into vd_group(groupid,usercount) values(?,?)", {kGroup, c.usercount}}), 1);
    }
    // Start values that leave a trace: "pre" shows that names are appended after a comma rather
    // than replacing the text, and 77 shows whether unread was written.
    std::string users = "pre";
    int unread = 77;
    EXPECT_EQ(Handler().CountGroupReaders(kGroup, 5, users, unread), c.result);
    EXPECT_EQ(unread, c.unread);
    EXPECT_EQ(users, c.users);
  }

  // Has to stay at the end, since the handler can't count without this table. The result -1 keeps
  // a failed read apart from 0 readers and from the -2 for large groups.
  db().Exec("drop table vd_groupuser");
  std::string users;
  int unread = 77;
  EXPECT_EQ(Handler().CountGroupReaders(kGroup, 5, users, unread), -1) << "an unreadable member table";
}

TEST_F(GroupMemberTest, ApprovalStatusIsWrittenIntoTheNoticeContent) {
  // Does not fit in 32 bits, and is used both as the row's key and as the id inside the content,
  // so the update has to find the row and write the number back unrounded.
  const int64_t big = 6000000001;
  struct Case {
    const char* what;
    int64_t msgid;
    std::string content;
    std::string after;
  };
  // Rewriting an object goes through a parse and a fresh write, which sorts the keys, drops the
  // spaces and ends the text with a newline. The expected text therefore differs from the input in
  // more than status.
  const Case cases[] = {
      {"an object gets the status, compact and raw UTF-8", big,
       "{ \"id\": 6000000001, \"groupid\": \"7@group.vorda.test\", \"text\": \"加入 \\\"群\\\"\", \"status\": 0 }",
       "{\"groupid\":\"7@group.vorda.test\",\"id\":6000000001,\"status\":2,\"text\":\"加入 \\\"群\\\"\"}\n"},
      {"a content that is not JSON stays", 11, "not json", "not json"},
      {"a JSON array stays", 12, "[1,2]", "[1,2]"},
  };
  // All rows exist before the first status is written, so each call has to pick its own by msgid.
  for (const Case& c : cases) {
    ASSERT_EQ(db().Exec({"insert into vd_groupnotifymessage(msgid,content) values(?,?)", {c.msgid, c.content}}), 1);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Handler().SetApprovalStatus(c.msgid, 2), 0);
    EXPECT_EQ(Column("vd_groupnotifymessage", "msgid=?", "content", {c.msgid}), c.after);
  }
  // The result is 0 here as well as for contents left alone, so it doesn't tell whether a status
  // was written.
  EXPECT_EQ(Handler().SetApprovalStatus(999, 2), 0) << "no such notice";
}

TEST_F(GroupMemberTest, CollectMemberFieldsKeysEntriesByElementIndex) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::string text;
    std::string key;
    bool underResult;
    bool result;
    Map entries;
  };
  // Each key is the field name plus the element's position in the array, so an element lacking a
  // field leaves a gap: element 0 has no account, and the map holds account1 but no account0.
  // "Accounts first" is simply the sort order of std::map. The result says whether the array was
  // reached, so an empty array gives true with no entries.
  const Case cases[] = {
      {"ids and accounts by index, accounts first", "{\"result\":{\"admin\":[{\"id\":7},{\"id\":9,\"account\":\"b\"}]}}",
       "admin", true, true, Map{{"account1", "b"}, {"id0", "7"}, {"id1", "9"}}},
      {"other members are ignored, 64-bit ids kept", "{\"owner\":[{\"id\":5000000000,\"nick\":\"x\"}]}", "owner",
       false, true, Map{{"id0", "5000000000"}}},
      {"an empty array is reached", "{\"result\":{\"admin\":[]}}", "admin", true, true, Map{}},
      {"no result", "{\"admin\":[{\"id\":1}]}", "admin", true, false, Map{}},
      {"no array", "{\"result\":{}}", "admin", true, false, Map{}},
      {"not JSON", "admin", "admin", false, false, Map{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map out;
    EXPECT_EQ(TGroupCmdHandler::CollectMemberFields(out, c.text, c.key, c.underResult), c.result);
    EXPECT_EQ(out, c.entries);
  }
}

TEST_F(GroupMemberTest, CreateNoticeIsStoredOnceAndAnnouncedWithTheServerTime) {
  // The result is the id of the new vd_message row, which the checks below use to find the row and
  // to match the event.
  const int row = Handler().AddCreateNotice(kGroup, "Seven \"7\"", kGroupOwn, "Me", "http://l/7.png", "2026-03-01 09:30:00",
                                            "", 0, "s7");
  ASSERT_GT(row, 0);
  // Compared character by character, including the space after each colon. The quotes in the group
  // name have to arrive escaped.
  const std::string notice =
      "{\"notify\": \"create\",\"groupid\": \"7@group.vorda.test\",\"groupname\": \"Seven \\\"7\\\"\","
      "\"userid\": \"10001@vorda.test\",\"logo\": \"http://l/7.png\",\"nick\": \"Me\","
      "\"time\": \"2026-03-01 09:30:00\",\"parentid\": \"\",\"type\": 0,\"surl\": \"s7\"}";
  EXPECT_EQ(Column("vd_message", "id=?", "msgid||'|'||msgtype||'|'||fromuser||'|'||fromgroup||'|'||touser||'|'||totype",
                   {row}),
            "-1|6|10001@vorda.test|7@group.vorda.test|7@group.vorda.test|1");
  EXPECT_EQ(Column("vd_message", "id=?", "content", {row}), notice);
  EXPECT_NE(Column("vd_message", "id=?", "sendtime", {row}), "2026-03-01 09:30:00") << "stored at the local time";
  // The conversation entry points to the local row id; the notice's own msgid is -1 and would
  // identify nothing.
  EXPECT_EQ(Column("vd_messagenew", "account=?", "msgid", {kGroup}), std::to_string(row));

  std::vector<HostEvent> events = Events(_EVENT_COME_IMMESSAGE);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dialogID, row);
  // The content is JSON inside a JSON string, so it is quoted a second time. Unlike the stored
  // row, the event carries the time passed in.
  EXPECT_EQ(events[0].text, "{\"id\": " + std::to_string(row) +
                                ",\"accountid\": 7,\"msgid\": -1,\"msgtype\": 6,\"fromuser\": \"10001@vorda.test\","
                                "\"fromgroup\": \"7@group.vorda.test\",\"fromver\": 0,\"device\": 0,"
                                "\"touser\": \"7@group.vorda.test\",\"totype\": 1,\"content\": " +
                                QuoteJsonString(notice) +
                                ",\"remark\": \"\",\"sendflag\": 0,\"atflag\": 0,\"sendtime\": \"2026-03-01 09:30:00\"}");

  // Name and time differ from the first call, so it is the group id that makes this a repeat. A
  // repeat returns 0 and adds neither row nor event.
  EXPECT_EQ(Handler().AddCreateNotice(kGroup, "Seven", kGroupOwn, "Me", "", "2026-03-01 09:31:00", "", 0, ""), 0);
  EXPECT_EQ(Count("vd_message"), 1) << "one create notice per group";
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);

  db().Exec("drop table vd_message");
  // Another group id, so that the 0 comes from the failed insert and not from the rule of one
  // notice per group.
  EXPECT_EQ(Handler().AddCreateNotice("8@group.vorda.test", "Eight", kGroupOwn, "Me", "", "", "", 0, ""), 0);
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u) << "a failed insert is not announced";
}

// Writers on two threads at once, each over the same 1,000 fresh ids; the
// threads meet before every id, so both write it at the same moment.
class GroupRaceTest : public GroupMemberTest {
 protected:
  static constexpr int kIds = 1000;
  static std::string GroupId(int i) { return std::to_string(100 + i) + "@group.vorda.test"; }
  // Runs write(i) for each id on a second thread and on the calling one. Each thread adds 1 to
  // arrived per round and waits for 2 * (i + 1): round 0 needs 2, round 1 needs 4. The wait tests
  // for "less than" because the faster thread may already have counted itself into the next round,
  // making it 3 while the slower one still waits for 2. The join also keeps arrived and write
  // alive for as long as the other thread uses them.
  void OnTwoThreads(const std::function<void(int)>& write, int ids = kIds) {
    std::atomic<int> arrived{0};
    auto run = [&] {
      for (int i = 0; i < ids; ++i) {
        arrived.fetch_add(1);
        while (arrived.load() < 2 * (i + 1)) std::this_thread::yield();
        write(i);
      }
    };
    std::thread other(run);
    run();
    other.join();
  }
};

TEST_F(GroupRaceTest, OneMemberRowUpsertedOnTwoThreadsIsOneRow) {
  OnTwoThreads([this](int i) {
    TGroupMember m;
    m.groupid = GroupId(i);
    m.account = kPeer;
    m.nick = "n";
    // Both threads must get a rowid: the one that comes second has to end up updating the row, not
    // failing on it.
    EXPECT_GT(Handler().UpsertMember(m), 0);
  });
  EXPECT_EQ(Count("vd_groupuser"), kIds);
  // The total alone could hide a pair, since one id stored twice and another lost still make 1000.
  // Grouping by the key would then give 999.
  EXPECT_EQ(db().QueryInt("select count(*) from (select 1 from vd_groupuser group by groupid,account)", -1), kIds);
}

TEST_F(GroupRaceTest, OneNewGroupUpsertedOnTwoThreadsIsStoredAndAnnouncedOnce) {
  OnTwoThreads([this](int i) {
    TGroupInfo g;
    g.groupid = GroupId(i);
    g.groupname = "G" + std::to_string(i);
    g.usercount = 3;
    g.groupstate = 0;
    // Both calls report success, whichever of them created the group; the event count below shows
    // that only one announced it.
    EXPECT_EQ(cache().UpsertGroup(g), 1);
  });
  EXPECT_EQ(Count("vd_group"), kIds);
  EXPECT_EQ(Count("vd_group", "usercount=3"), kIds) << "no group lost its fields to a failed insert";
  EXPECT_EQ(Events(_EVENT_COME_GROUPNOTIFY).size(), static_cast<size_t>(kIds));
  EXPECT_EQ(cache().LookupGroup(GroupId(kIds - 1))->groupname, "G" + std::to_string(kIds - 1));
}

TEST_F(GroupRaceTest, CreateNoticesAddedOnTwoThreadsAreStoredOncePerGroup) {
  constexpr int kGroups = 200;
  // The results are ignored because either thread may be the one that stores the notice. Only the
  // totals are certain.
  OnTwoThreads([this](int i) { Handler().AddCreateNotice(GroupId(i), "G", kGroupOwn, "Me", "", "", "", 0, ""); }, kGroups);
  EXPECT_EQ(Count("vd_message"), kGroups);
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), static_cast<size_t>(kGroups));
}

}  // namespace
