// The program's own folders and files are its user's alone under the common
// umask: made so on a fresh start, tightened on an old install's, and so is
// what the program writes there; links are not followed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <functional>

#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/log_message_handler.h"
#include "core/private_files.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace {

QString DataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
QString CacheFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }
QString ConfigFolder() { return QFileInfo(HConfig::storeFile()).absolutePath(); }

int Mode(const QString& path) { return ModeOf(QFile::encodeName(path).toStdString()); }

bool SetMode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

bool Write(const QString& path, mode_t mode) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1 && SetMode(path, mode);
}

// A value stored and the settings written, as the event loop writes them.
void StoreSetting(int value) {
  HConfig::instance()->setValueInGroup("PrivateFilesProbe", "", value);
  QCoreApplication::processEvents();
}

TEST(PrivateFiles, StartMakesTheFoldersOwnerOnlyAndTightensAnOldInstall) {
  TUmaskScope umask(022);
  // A fresh start: nothing of the program exists yet.
  for (const QString& folder : {DataFolder(), CacheFolder(), ConfigFolder()}) QDir(folder).removeRecursively();
  securePrivateFolders();
  for (const QString& folder : {DataFolder(), CacheFolder(), ConfigFolder()})
    EXPECT_EQ(Mode(folder), 0700) << folder.toStdString();
  EXPECT_EQ(Mode(HConfig::storeFile()), 0600);
  StoreSetting(1);
  EXPECT_EQ(Mode(HConfig::storeFile()), 0600) << "kept through a save";

  // An old install: what an earlier version left readable by all.
  TempDir outside;
  const QString elsewhere = QString::fromStdString(outside.File("elsewhere.txt"));
  ASSERT_TRUE(Write(elsewhere, 0644));
  struct Entry {
    QString path;
    bool folder;
  } entries[] = {
      {DataFolder() + "/data", true},
      {DataFolder() + "/data/13800000001", true},
      {DataFolder() + "/data/13800000001/VordaChat.db", false},
      {DataFolder() + "/data/13800000001/VordaChat_info.db", false},
      {DataFolder() + "/data/13800000001/Images", true},
      {DataFolder() + "/data/13800000001/Images/received.png", false},
      {DataFolder() + "/log", true},
      {DataFolder() + "/log/vordachat.log", false},
      {CacheFolder() + "/old", true},
      {CacheFolder() + "/old/entry", false},
  };
  for (const Entry& e : entries)
    ASSERT_TRUE(e.folder ? QDir().mkpath(e.path) && SetMode(e.path, 0755) : Write(e.path, 0644));
  for (const QString& folder : {DataFolder(), CacheFolder(), ConfigFolder()}) ASSERT_TRUE(SetMode(folder, 0755));
  ASSERT_TRUE(SetMode(HConfig::storeFile(), 0644));
  ASSERT_TRUE(QFile::link(elsewhere, DataFolder() + "/link"));

  securePrivateFolders();
  for (const QString& folder : {DataFolder(), CacheFolder(), ConfigFolder()})
    EXPECT_EQ(Mode(folder), 0700) << folder.toStdString();
  EXPECT_EQ(Mode(HConfig::storeFile()), 0600);
  for (const Entry& e : entries) EXPECT_EQ(Mode(e.path), e.folder ? 0700 : 0600) << e.path.toStdString();
  EXPECT_EQ(Mode(elsewhere), 0644) << "a link is not followed";
}

// What the program writes in its folders while it runs: the account's
// folders, the log, a picture's reduced copy, the settings.
TEST(PrivateFiles, WhatTheProgramWritesThereIsOwnerOnly) {
  TUmaskScope umask(022);
  securePrivateFolders();
  const QString account = DataFolder() + "/data/13800000002";
  const QString picture = QString::fromStdString(TempDir().path()) + ".png";
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  struct Case {
    const char* what;
    std::function<void()> write;
    QString path;
    int mode;
  } cases[] = {
      {"account folder", [&] { ImUiInterface::makePath(account + "/Images/"); }, account, 0700},
      {"its media folder", [] {}, account + "/Images", 0700},
      {"reduced copy", [&] { ImUiInterface::reducePixel(picture, account + "/Images/r.png", false); },
       account + "/Images/r.png", 0600},
      {"log folder", [] { makePrivateFolder(DataFolder() + "/log"); }, DataFolder() + "/log", 0700},
      {"log",
       [] {
         HLogFile log;
         log.setPath(DataFolder() + "/log/run.log");
         log.write(QtWarningMsg, "line");
       },
       DataFolder() + "/log/run.log", 0600},
      {"settings", [] { StoreSetting(2); }, HConfig::storeFile(), 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_EQ(Mode(c.path), c.mode);
  }
  QFile::remove(picture);
}

}  // namespace
