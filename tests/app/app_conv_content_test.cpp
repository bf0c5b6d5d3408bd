// Message content formats: the keys a remark gives each message type, the
// local file chosen for a download (safe names, free paths), and the
// extension object written into the remark of a sent message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "conversations/msg_content.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

// Runs one remark through the same two steps for each row: the JSON text becomes a map, then
// readRemarkKeys adds its keys. The result map starts empty, so whatever comes back was put there
// by that call.
QVariantMap Keys(int msgtype, const char* remark, const QString& content) {
  QVariantMap map;
  readRemarkKeys(msgtype, ImUiInterface::convJsonToVariantMap(QString::fromUtf8(remark)), content, &map);
  return map;
}

// Whole maps are compared, so an extra key fails a row just as a missing one does. Sizes become
// text: 2048 gives "2KB", 5 gives "5B", and an absent filesize gives "0B". Type 5 takes both its
// address and its name from orifile, so "x.mp4" gives way to "clip.mp4" with the query dropped. A
// remark that doesn't parse still yields the type's full set of keys, with empty or zero values.
TEST(ContentRemarkKeys, EachTypeGetsItsKeysAndNoExtensionKey) {
  const char* extension = R"({"from":{"logo":"l","nick":"n"},"to":{},"atAll":true,"atUsers":[{"id":"x"}])";
  const struct {
    int msgtype;
    const char* remark;
    QVariantMap expected;
  } rows[] = {
      {0, extension, {}},
      {1, R"({"filename":"x"})", {}},
      {2, R"({"filename":"a/b.png","filesize":2048,"width":10,"height":20,"from":{}})",
       {{"fileurl", "C"}, {"fileName", "ab.png"}, {"fileSize", "2KB"}, {"width", 10}, {"height", 20}}},
      {3, R"({"filename":"r.pdf","filesize":5,"width":1})", {{"fileurl", "C"}, {"fileName", "r.pdf"}, {"fileSize", "5B"}}},
      {4, R"({"filename":"v.amr","filesize":3072,"recordText":"hi","seconds":4})",
       {{"fileurl", "C"}, {"fileName", "v.amr"}, {"fileSize", "3KB"}, {"audiotext", "hi"}, {"seconds", 4}}},
      {5, R"({"filename":"x.mp4","filesize":1,"orifile":"http://h/v/clip.mp4?t=1","duration":7,"width":4,"height":3})",
       {{"fileurl", "http://h/v/clip.mp4?t=1"}, {"fileName", "clip.mp4"}, {"fileSize", "1B"}, {"duration", 7},
        {"width", 4}, {"height", 3}}},
      {6, R"({"notify":"create"})", {}},
      {8, R"({"filename":"g.gif","width":2,"height":2})",
       {{"fileurl", "C"}, {"fileName", "g.gif"}, {"fileSize", "0B"}, {"width", 2}, {"height", 2}}},
      {10, R"({"kline":{"coin":"BTC","coinImg":"i","amount":1.5,"high":2,"low":0.25,"close":"1"}})",
       {{"coin", "BTC"}, {"coinImg", "i"}, {"amount", 1.5f}, {"high", 2.0f}, {"low", 0.25f}, {"close", 1.0f}}},
      {12, R"({"transferurl":"u"})", {}},
      {17, R"({"filename":"map.png","filesize":1,"width":5,"height":6,"latitude":1})",
       {{"fileurl", "C"}, {"fileName", "map.png"}, {"fileSize", "1B"}, {"width", 5}, {"height", 6}}},
      {2, "not json", {{"fileurl", "C"}, {"fileName", ""}, {"fileSize", "0B"}, {"width", 0}, {"height", 0}}},
  };
  for (const auto& row : rows) EXPECT_EQ(Keys(row.msgtype, row.remark, "C"), row.expected) << row.msgtype << row.remark;
}

// Cleaning comes before the check for a usable name: "/.." loses its slash, is then "..", and
// falls back like an empty name. The fallback is the number passed in, 7 here, plus the suffix of
// the address without its query, or the bare number when the address has no suffix.
TEST(ContentFileNames, NamesAreCleanedCappedAndNeverNameAFolder) {
  const QString longBase(300, 'x');
  // Each of these characters takes three bytes in UTF-8, so this tells a cap on bytes from a cap
  // on characters. With ".jpg", 83 of them make 249 + 4 = 253 bytes; one more would make 256.
  const QString wide = QString::fromUtf8("图").repeated(200);
  const struct {
    QString name;
    const char* url;
    QString expected;
  } rows[] = {
      {"a/b.png", "", "ab.png"},
      {"O'Neil.png", "", "O'Neil.png"},
      {"", "http://h/x/pic.jpg?x=1", "7.jpg"},
      {".", "http://h/x/pic.jpg", "7.jpg"},
      {"..", "http://h/x/pic.jpg", "7.jpg"},
      {"/..", "http://h/x/pic.jpg", "7.jpg"},
      {"", "http://h/x/file", "7"},
      {"", "", "7"},
      {QString::fromUtf8("a\x01" "b\tc\x7f.png"), "", "abc.png"},
      {longBase + ".png", "", QString(251, 'x') + ".png"},
      {wide + ".jpg", "", QString::fromUtf8("图").repeated(83) + ".jpg"},
  };
  for (const auto& row : rows) {
    const QString name = safeFileName(row.name, 7, row.url);
    EXPECT_EQ(name, row.expected) << row.name.toStdString();
    // The cap is 255 bytes, the usual limit for one file name on Linux. The suffix survives the
    // cut: 251 letters plus ".png" fill it exactly.
    EXPECT_LE(name.toUtf8().size(), 255) << row.name.toStdString();
  }
}

// A name's invisible characters could hide its real suffix: the name a
// file message shows and the one its download is stored under both lose
// them, and keep every visible character.
TEST(ContentFileNames, InvisibleCharactersLeaveShownAndStoredNames) {
  // Holds one UTF-16 unit, so it can't build characters above U+FFFF; the tag characters row
  // spells out its UTF-8 bytes instead.
  const auto u = [](ushort code) { return QString(QChar(code)); };
  const struct {
    const char* what;
    QString name;
    QString expected;
  } rows[] = {
      {"right-to-left override", "report" + u(0x202e) + "gpj.desktop", "reportgpj.desktop"},
      {"left-to-right override", u(0x202d) + "a.sh", "a.sh"},
      {"embedding and pop", u(0x202b) + "a" + u(0x202c) + ".txt", "a.txt"},
      {"isolates", "a" + u(0x2067) + "b" + u(0x2069) + ".pdf", "ab.pdf"},
      {"direction marks", "a" + u(0x200e) + u(0x200f) + ".pdf", "a.pdf"},
      {"zero widths", "a" + u(0x200b) + u(0x200c) + u(0x200d) + "b.png", "ab.png"},
      {"word joiner", "a" + u(0x2060) + ".doc", "a.doc"},
      {"soft hyphen", "in" + u(0xad) + "voice.pdf", "invoice.pdf"},
      {"byte order mark", u(0xfeff) + "a.zip", "a.zip"},
      {"tag characters", QString::fromUtf8("a\xF3\xA0\x80\x81\xF3\xA0\x81\xA5.txt"), "a.txt"},
      {"inside the suffix", "photo.jp" + u(0x200b) + "g", "photo.jpg"},
      {"visible letters and emoji stay", QString::fromUtf8("报告 é 😀.pdf"), QString::fromUtf8("报告 é 😀.pdf")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(safeFileName(row.name, 7, ""), row.expected) << row.what;
    QVariantMap remark{{"filename", row.name}};
    QVariantMap map;
    // Type 3 is a file message, so the shown name is checked against the same expected text as the
    // stored one.
    readRemarkKeys(3, remark, "C", &map);
    EXPECT_EQ(map.value("fileName").toString(), row.expected) << row.what;
  }
  // A video's name comes from its address.
  QVariantMap map;
  // The invisible character arrives percent-encoded here. The address has to be decoded before the
  // name is cleaned, or the escape would pass as ordinary visible text.
  readRemarkKeys(5, {{"orifile", "http://h/v/clip%E2%80%AE4pm.exe"}}, "", &map);
  EXPECT_EQ(map.value("fileName").toString(), "clip4pm.exe");
  // A name of invisible characters only is no name.
  EXPECT_EQ(safeFileName(u(0x202e) + u(0x200b), 7, "http://h/x/pic" + u(0x202e) + ".jpg"), "7.jpg");
}

// The comparison covers key order (alphabetical), four-space indents and the final newline. The
// raw strings hold that layout literally, so re-indenting them breaks the test.
TEST(ContentExtension, TheRemarkIsTheIndentedObjectByteForByte) {
  TMsgExtension text;
  text.fromLogo = "http://h/me.png";
  text.fromNick = QString::fromUtf8("我");
  text.to = {{"logo", "http://h/g.png"}, {"nick", "Team"}};
  text.atUsers = QStringList{"a@v", "b@v"};
  // hasSize is left unset, so neither width nor height is written.
  EXPECT_EQ(writeMsgExtension(text), QString::fromUtf8(R"({
    "atAll": false,
    "atUsers": [
        {
            "id": "a@v"
        },
        {
            "id": "b@v"
        }
    ],
    "from": {
        "logo": "http://h/me.png",
        "nick": "我"
    },
    "to": {
        "logo": "http://h/g.png",
        "nick": "Team"
    }
}
)"));
  // Unset parts are still written: the logo as "", and the empty list and object with their
  // brackets on separate lines. The size keys take their alphabetical places, height before "to"
  // and width last.
  TMsgExtension picture;
  picture.fromNick = "me";
  picture.atAll = true;
  picture.hasSize = true;
  picture.width = 640;
  picture.height = 480;
  EXPECT_EQ(writeMsgExtension(picture), R"({
    "atAll": true,
    "atUsers": [
    ],
    "from": {
        "logo": "",
        "nick": "me"
    },
    "height": 480,
    "to": {
    },
    "width": 640
}
)");
}

// A local path is free only when neither a file nor another row holds it.
TEST(ContentLocalPaths, APathHeldByAFileOrAnotherRowIsNotChosenAgain) {
  TOfflineAccount account({});
  // The process id keeps runs at the same time out of each other's folder. The closing slash
  // matters because the expected paths append the name directly.
  const QString folder = QDir::tempPath() + "/conv_paths_" + QString::number(QCoreApplication::applicationPid()) + "/";
  QDir().mkpath(folder);
  const std::string& db = account.databasePath();
  TAPIInterface* core = ImUiInterface::instance();
  const int first = SeedMessage(db, SeedRow(2, "http://127.0.0.1:9/i/image.jpg", "", "2026-01-01 10:00:00", "bob@v", "me@v"));
  const int second = SeedMessage(db, SeedRow(2, "http://127.0.0.1:9/i/image.jpg", "", "2026-01-01 10:00:01", "bob@v", "me@v"));
  EXPECT_EQ(chooseLocalPath(core, folder, "image.jpg", first, ""), folder + "image.jpg");
  TSeedRow holder = SeedRow(2, "", "", "", "bob@v", "me@v");
  // No file is created at this path, so the row alone must make the name taken.
  holder.localpath = folder + "image.jpg";
  SeedMessage(db, holder);
  EXPECT_EQ(chooseLocalPath(core, folder, "image.jpg", second, ""), folder + "image_1.jpg");
  TSeedRow video = SeedRow(5, "", "", "", "bob@v", "me@v");
  // A path in orilocalpath counts as held too, again with no file behind it.
  video.orilocalpath = folder + "image_1.jpg";
  SeedMessage(db, video);
  // Opening for writing creates the empty file, and the temporary closes it at the end of the
  // statement. Here the file alone holds the name.
  QFile(folder + "image_2.jpg").open(QIODevice::WriteOnly);
  // The plain name and _1 are held by rows and _2 by the file, so the search goes on to _3.
  EXPECT_EQ(chooseLocalPath(core, folder, "image.jpg", second, ""), folder + "image_3.jpg");
  // The apostrophe must come through the search for rows holding the path unchanged.
  EXPECT_EQ(chooseLocalPath(core, folder, "O'Neil.png", second, ""), folder + "O'Neil.png");
  EXPECT_EQ(chooseLocalPath(core, "", "image.jpg", second, ""), "") << "no folder before the first login";
  QDir(folder).removeRecursively();
}

}  // namespace
