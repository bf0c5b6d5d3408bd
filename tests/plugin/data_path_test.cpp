/*
 * Checks how LocalDataPathMgr stores folder paths and hands them back. The first test drives plain
 * setter and getter pairs through tables of member function pointers, the second covers the user
 * folder, whose setter also derives the moments folder. Both build a manager of their own, so no
 * path carries over between them; the last test looks at the shared instance.
 */
#include "base/data_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Getter = const char* (LocalDataPathMgr::*)() const;
using Setter = void (LocalDataPathMgr::*)(const char*);

TEST(LocalDataPath, EveryFolderIsUnsetUntilItsSetterRuns) {
  LocalDataPathMgr mgr;
  const Getter getters[] = {&LocalDataPathMgr::getUserDataPath, &LocalDataPathMgr::getPicDataPath,
                            &LocalDataPathMgr::getAudioPath,    &LocalDataPathMgr::getDocumentPath,
                            &LocalDataPathMgr::getVideoPath,    &LocalDataPathMgr::getMomentsPath};
  // An unset folder reads as a null pointer, not as an empty text, so a caller has to test for
  // null first.
  for (Getter get : getters) EXPECT_EQ((mgr.*get)(), nullptr);

  const struct {
    Setter set;
    Getter get;
    const char* path;
  } cases[] = {{&LocalDataPathMgr::setPicDataPath, &LocalDataPathMgr::getPicDataPath, "/d/u1/Image"},
               {&LocalDataPathMgr::setAudioPath, &LocalDataPathMgr::getAudioPath, "/d/u1/Audio"},
               {&LocalDataPathMgr::setDocumentPath, &LocalDataPathMgr::getDocumentPath, "/d/u1/File"},
               {&LocalDataPathMgr::setVideoPath, &LocalDataPathMgr::getVideoPath, "/d/u1/Video"}};
  for (const auto& c : cases) {
    std::string given = c.path;
    (mgr.*c.set)(given.c_str());
    given = "changed";  // the manager keeps its own copy
    ASSERT_NE((mgr.*c.get)(), nullptr);
    EXPECT_STREQ((mgr.*c.get)(), c.path);
    (mgr.*c.set)(nullptr);
    EXPECT_STREQ((mgr.*c.get)(), c.path) << "a null path changes nothing";
  }
  // The four setters above must leave the user and moments folders alone.
  EXPECT_EQ(mgr.getUserDataPath(), nullptr);
  EXPECT_EQ(mgr.getMomentsPath(), nullptr);
}

TEST(LocalDataPath, UserFolderSetsTheMomentsFolder) {
  LocalDataPathMgr mgr;
  mgr.setUserDataPath("/home/a/Vorda/u1/");
  EXPECT_STREQ(mgr.getUserDataPath(), "/home/a/Vorda/u1/");
  // "/Moments" is appended to the path as given, so a trailing slash ends up doubled.
  EXPECT_STREQ(mgr.getMomentsPath(), "/home/a/Vorda/u1//Moments");

  mgr.setUserDataPath("/home/a/Vorda/u2");
  EXPECT_STREQ(mgr.getUserDataPath(), "/home/a/Vorda/u2");
  EXPECT_STREQ(mgr.getMomentsPath(), "/home/a/Vorda/u2/Moments");

  mgr.setUserDataPath(nullptr);
  EXPECT_STREQ(mgr.getMomentsPath(), "/home/a/Vorda/u2/Moments");
}

TEST(LocalDataPath, OneInstancePerProcess) {
  EXPECT_EQ(&LocalDataPathMgr::instance(), &LocalDataPathMgr::instance());
}

}  // namespace
