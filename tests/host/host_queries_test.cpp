// The query methods as the program reaches them: through libplugin.so only.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/test_host.h"

namespace {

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
    const long handle = host.DBSelectSql("select name, 4294967301 from vd_remark");
    ASSERT_NE(handle, 0L);
    EXPECT_EQ(host.DBGetRecordCount(handle), 1);
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 0), "Annie");
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 1), "4294967301");
    host.DBRelease(handle);
    host.DBRelease(handle);
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 0), "");
    EXPECT_EQ(host.DBGetRecordCount(handle), 0);
  }
  for (const char* suffix : {"/VordaChat.db", "/VordaChat_info.db"}) unlink((std::string(folder) + suffix).c_str());
  rmdir(folder);
}

}  // namespace
