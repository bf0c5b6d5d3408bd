// The query methods as the program reaches them: through libplugin.so only.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/test_host.h"

namespace {

// Runs SQL on a new account database in a temporary folder and reads the results through handles,
// with 0 standing for no result. The row inserted first is the one the later selects find. The
// host lives in an inner block so that it is destroyed before its files are deleted.
TEST(HostQueries, AHandleCrossesTheBoundaryAndASecondReleaseIsHarmless) {
  char folder[] = "/tmp/host_queries_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/VordaChat.db";
  {
    TestHost host;
    host.Init();
    EXPECT_EQ(host.DBSelectSql("select 1"), 0L) << "no account database yet";
    ASSERT_EQ(host.SetDatabase(path.c_str()), 2);

    const long inserted = host.DBExecSql("insert into vd_remark(account,name) values('20001@vorda.test','Annie')");
    EXPECT_EQ(inserted, 1L);
    // 4294967301 is 2^32 + 5: cut to 32 bits it would read back as 5.
    const long handle = host.DBSelectSql("select name, 4294967301 from vd_remark");
    ASSERT_NE(handle, 0L);
    EXPECT_EQ(host.DBGetRecordCount(handle), 1);
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 0), "Annie");
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 1), "4294967301");
    host.DBRelease(handle);
    host.DBRelease(handle);
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 0), "");
    EXPECT_EQ(host.DBGetRecordCount(handle), 0);

    // Bound texts stay texts: a quote, a statement's words and LIKE's
    // wildcards reach their "?" unchanged, in order; a null text is "".
    const char* bound[] = {"An%", "x' or '1'='1", nullptr};
    const long matched = host.DBSelectSql(
        "select name, ? = 'x'' or ''1''=''1', ? = '' from vd_remark where name like ?", bound + 1, 2);
    EXPECT_EQ(matched, 0L) << "a text for every parameter, else nothing runs";
    const char* texts[] = {"x' or '1'='1", nullptr, "An%"};
    // With doubled quotes undone, the literal equals texts[0], so column 1 is 1. The null must
    // arrive as an empty text for column 2 to be 1, since a comparison with SQL NULL yields NULL.
    // The last text, An%, matches Annie.
    const long found = host.DBSelectSql(
        "select name, ? = 'x'' or ''1''=''1', ? = '' from vd_remark where name like ?", texts, 3);
    ASSERT_NE(found, 0L);
    ASSERT_EQ(host.DBGetRecordCount(found), 1);
    EXPECT_STREQ(host.DBGetStrValue(found, 0, 0), "Annie");
    EXPECT_EQ(host.DBGetIntValue(found, 0, 1), 1);
    EXPECT_EQ(host.DBGetIntValue(found, 0, 2), 1);
    host.DBRelease(found);
    EXPECT_EQ(host.DBSelectSql("select 1", texts, -1), 0L);
    EXPECT_EQ(host.DBSelectSql("select ?", nullptr, 1), 0L);
  }
  // The files go first because rmdir removes only an empty folder.
  for (const char* suffix : {"/VordaChat.db", "/VordaChat_info.db"}) unlink((std::string(folder) + suffix).c_str());
  rmdir(folder);
}

}  // namespace
