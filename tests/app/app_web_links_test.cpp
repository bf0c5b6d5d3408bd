// Addresses from other people: which targets may reach the desktop or the
// embedded web view, how a message text is cut into plain runs and links,
// and the global helper's one opening of addresses, recorded through the
// system services (received files: app_global_helpers_test).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <vector>

#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/web_links.h"
#include "support/qstring_print.h"

namespace {

struct LinkCase {
  const char* name;
  QString address;
  QString desktop;  // what SafeDesktopLink gives
  QString webPage;  // what SafeWebPageLink gives
};

TEST(WebLinks, OnlyWebAndMailAddressesPass) {
  const LinkCase cases[] = {
      {"http", "http://example.com/a?b=1&c=2#d", "http://example.com/a?b=1&c=2#d", "http://example.com/a?b=1&c=2#d"},
      {"https with port", "https://example.com:8443/x", "https://example.com:8443/x", "https://example.com:8443/x"},
      {"scheme and host in capitals", "HTTPS://EXAMPLE.COM/Path", "https://example.com/Path",
       "https://example.com/Path"},
      {"mixed-case scheme", "hTtP://example.com", "http://example.com", "http://example.com"},
      {"mail", "mailto:ada@example.com", "mailto:ada@example.com", ""},
      {"mail in capitals", "MAILTO:Ada@Example.COM", "mailto:Ada@Example.COM", ""},
      {"mail with a query", "mailto:ada@example.com?attach=/etc/passwd", "", ""},
      {"mail with two addresses", "mailto:a@example.com,b@example.com", "", ""},
      {"local file", "file:///tmp/x.EXE", "", ""},
      {"local file in capitals", "FILE:///C:/Users/me/Downloads/run.EXE", "", ""},
      {"file on a host", "FILE://host.example/share/x.EXE", "", ""},
      {"network share", "SMB://host.example/x.EXE", "", ""},
      {"script", "javascript:alert(1)", "", ""},
      {"script in capitals", "JavaScript://example.com/%0Aalert(1)", "", ""},
      {"inline data", "data:text/html,<script>alert(1)</script>", "", ""},
      {"UNC path", "\\\\host.example\\share\\x.exe", "", ""},
      {"slashes only", "//host.example/share/x.exe", "", ""},
      {"backslash after the scheme", "http:\\\\host.example\\x", "", ""},
      {"backslash before an @", "https://example.com\\@evil.example/", "", ""},
      {"no slashes after the scheme", "http:example.com", "", ""},
      {"no host", "http:///x", "", ""},
      {"user info", "https://bank.example@evil.example/", "", ""},
      {"user and password", "http://user:pw@example.com/", "", ""},
      {"look-alike host", QString::fromUtf8("https://\xD0\xB0pple.com/"), "https://xn--pple-43d.com/",
       "https://xn--pple-43d.com/"},
      {"international host", QString::fromUtf8("http://b\xC3\xBC" "cher.example/"), "http://xn--bcher-kva.example/",
       "http://xn--bcher-kva.example/"},
      {"space", "http://example.com/a b", "", ""},
      {"no-break space", QString::fromUtf8("http://example.com/a\xC2\xA0" "b"), "", ""},
      {"line feed", "http://example.com/\nfile:///x", "", ""},
      {"tab", "http://exa\tmple.com/", "", ""},
      {"NUL", QString("http://example.com/") + QChar(0) + "x", "", ""},
      {"direction override", QString::fromUtf8("https://example.com/\xE2\x80\xAE" "exe.txt"), "", ""},
      {"zero width", QString::fromUtf8("https://exa\xE2\x80\x8Bmple.com/"), "", ""},
      {"Hangul choseong filler", QString::fromUtf8("https://example.com/pay\xE1\x85\x9F" "pal"), "", ""},
      {"Hangul jungseong filler", QString::fromUtf8("https://example.com/pay\xE1\x85\xA0" "pal"), "", ""},
      {"Hangul filler", QString::fromUtf8("https://example.com/pay\xE3\x85\xA4" "pal"), "", ""},
      {"halfwidth Hangul filler", QString::fromUtf8("https://example.com/pay\xEF\xBE\xA0" "pal"), "", ""},
      {"tag character", QString::fromUtf8("https://example.com/a\xF3\xA0\x81\x81"), "", ""},
      {"relative", "example.com", "", ""},
      {"empty", "", "", ""},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(SafeDesktopLink(c.address), c.desktop) << c.name;
    EXPECT_EQ(SafeWebPageLink(c.address), c.webPage) << c.name;
  }
}

// URLs as the web engine hands them over, encoded: an encoded blank of an
// ordinary address passes, every scheme but http and https is refused.
TEST(WebLinks, WebViewsGoOnlyToWebAddresses) {
  const struct {
    const char* name;
    QUrl url;
    bool loads;
  } cases[] = {
      {"https", QUrl("https://example.com/a?b=1#c"), true},
      {"encoded blank", QUrl::fromEncoded("http://example.com/new%20window?q=a%20b"), true},
      {"port", QUrl("http://127.0.0.1:8080/"), true},
      {"network share", QUrl("smb://host.example/share/x.desktop"), false},
      {"package installer", QUrl("apt:vorda-helper"), false},
      {"mail", QUrl("mailto:ada@example.com"), false},
      {"local file", QUrl("file:///etc/passwd"), false},
      {"script", QUrl("javascript:alert(1)"), false},
      {"inline page", QUrl("data:text/html,<p>x</p>"), false},
      {"blank page", QUrl("about:blank"), false},
      {"user info", QUrl("https://bank.example@evil.example/"), false},
      {"empty", QUrl(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(WebViewMayLoad(c.url), c.loads) << c.name;
}

// One character by its code point (QString::fromUcs4 would drop a byte
// order mark).
QString Char(uint code) {
  if (!QChar::requiresSurrogates(code)) return QString(QChar(code));
  const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
  return QString(pair, 2);
}

// The runs of a text as "text|link" (plain runs with an empty link).
QStringList Runs(const QString& text) {
  QStringList runs;
  QString joined;
  for (const TextLinkPiece& piece : SplitTextLinks(text)) {
    runs << piece.text + "|" + piece.link;
    joined += piece.text;
  }
  EXPECT_EQ(joined, text) << "the runs give the whole text";
  return runs;
}

// The runs that a text marked with brackets must give: "[shown]" is a link
// that opens what it shows, "[shown|target]" one that opens target, the rest
// plain text.
QStringList MarkedRuns(const QString& marked) {
  QStringList runs;
  const QStringList parts = marked.split(QRegularExpression("[\\[\\]]"));
  for (int i = 0; i < parts.size(); ++i) {
    if (i % 2 == 0) {
      if (!parts[i].isEmpty()) runs << parts[i] + "|";
      continue;
    }
    const QStringList shownAndTarget = parts[i].split('|');
    runs << shownAndTarget.first() + "|" + shownAndTarget.last();
  }
  return runs;
}

// The text a marked text stands for.
QString Unmarked(const QString& marked) {
  QString text = marked;
  return text.remove(QRegularExpression("\\|[^\\]]*\\]|[\\[\\]]"));
}

struct NamedChar {
  const char* name;
  uint code;
};

// Every text that shapes makes around each character stays plain text whole.
void ExpectPlain(const std::vector<NamedChar>& chars, QStringList (*shapes)(const QString& c)) {
  for (const NamedChar& n : chars)
    for (const QString& text : shapes(Char(n.code)))
      EXPECT_EQ(Runs(text), QStringList{text + "|"}) << n.name << ": " << text.toStdString();
}

TEST(WebLinks, FoundAddressesAreLinkedOnlyToSafeTargets) {
  const struct {
    const char* name;
    QString text;
    QStringList runs;
  } cases[] = {
      {"plain", "hello there", {"hello there|"}},
      {"web address", "see https://example.com/a?x=1&y=2 now",
       {"see |", "https://example.com/a?x=1&y=2|https://example.com/a?x=1&y=2", " now|"}},
      {"no scheme", "vorda.chat", {"vorda.chat|http://vorda.chat"}},
      {"capitals", "EXAMPLE.COM/Path and Example.COM",
       {"EXAMPLE.COM/Path|http://example.com/Path", " and |", "Example.COM|http://example.com"}},
      {"scheme in capitals", "HTTPS://EXAMPLE.COM", {"HTTPS://EXAMPLE.COM|https://example.com"}},
      {"mail address", "write to ada@example.com", {"write to |", "ada@example.com|mailto:ada@example.com"}},
      {"local file", "FILE:///C:/Users/me/Downloads/run.EXE", {"FILE:///C:/Users/me/Downloads/run.EXE|"}},
      {"local file in small letters", "open file:///tmp/x.EXE", {"open file:///tmp/x.EXE|"}},
      {"file on a host", "FILE://host.example/share/x.EXE", {"FILE://host.example/share/x.EXE|"}},
      {"network share", "SMB://host.example/x.EXE", {"SMB://host.example/x.EXE|"}},
      {"script", "javascript://example.com/%0aalert(1)", {"javascript://example.com/%0aalert(1)|"}},
      {"user info", "http://bank.example@evil.example/x", {"http://bank.example@evil.example/x|"}},
      {"host and port", "example.com:8080/x", {"example.com:8080/x|http://example.com:8080/x"}},
      {"markup stays text", "<a href='file:///x'>vorda.chat</a> <b>vorda.chat</b>",
       {"<a href='file:///x'>vorda.chat</a> <b>vorda.chat</b>|"}},
      {"brackets and quotes", "(vorda.chat) \"https://example.com/a\", <example.org>",
       {"(|", "vorda.chat|http://vorda.chat", ") \"|", "https://example.com/a|https://example.com/a", "\", <|",
        "example.org|http://example.org", ">|"}},
      {"sentence punctuation", "see https://example.com/a. Or example.com:8080? And ada@example.com!",
       {"see |", "https://example.com/a|https://example.com/a", ". Or |", "example.com:8080|http://example.com:8080",
        "? And |", "ada@example.com|mailto:ada@example.com", "!|"}},
      {"web after a refused one", "smb://a.example/x then vorda.chat",
       {"smb://a.example/x then |", "vorda.chat|http://vorda.chat"}},
      {"zero width inside the host", "https://pay" + Char(0x200b) + "pal.com/login",
       {"https://pay" + Char(0x200b) + "pal.com/login|"}},
      {"override turning the address around", Char(0x202e) + "ten.live/moc.elgoog",
       {Char(0x202e) + "ten.live/moc.elgoog|"}},
      {"look-alike letter opening the host", "https://" + Char(0x430) + "pple.com/",
       {"https://" + Char(0x430) + "pple.com/|"}},
      {"Chinese on both sides", QString::fromUtf8("看这个https://example.com/a好吗"),
       {QString::fromUtf8("看这个|"), "https://example.com/a|https://example.com/a", QString::fromUtf8("好吗|")}},
      {"Chinese sentence", QString::fromUtf8("请看https://example.com/a?b=1。谢谢"),
       {QString::fromUtf8("请看|"), "https://example.com/a?b=1|https://example.com/a?b=1",
        QString::fromUtf8("。谢谢|")}},
      {"Chinese punctuation on both sides", QString::fromUtf8("地址：https://vorda.chat/x，或（http://example.com/）"),
       {QString::fromUtf8("地址：|"), "https://vorda.chat/x|https://vorda.chat/x", QString::fromUtf8("，或（|"),
        "http://example.com/|http://example.com/", QString::fromUtf8("）|")}},
      {"Chinese quotes", QString::fromUtf8("打开「https://example.com/」、“https://example.org”"),
       {QString::fromUtf8("打开「|"), "https://example.com/|https://example.com/", QString::fromUtf8("」、“|"),
        "https://example.org|https://example.org", QString::fromUtf8("”|")}},
      {"Japanese and Korean on both sides", QString::fromUtf8("リンクはhttps://example.comです、주소https://example.org입니다"),
       {QString::fromUtf8("リンクは|"), "https://example.com|https://example.com", QString::fromUtf8("です、주소|"),
        "https://example.org|https://example.org", QString::fromUtf8("입니다|")}},
      {"Chinese beyond the first plane", Char(0x20000) + "https://example.com" + Char(0x2a6d6),
       {Char(0x20000) + "|", "https://example.com|https://example.com", Char(0x2a6d6) + "|"}},
      {"Chinese before an address without a scheme", QString::fromUtf8("看example.com，リンクはexample.org"),
       {QString::fromUtf8("看|"), "example.com|http://example.com", QString::fromUtf8("，リンクは|"),
        "example.org|http://example.org"}},
      {"hidden character across a blank", "x" + Char(0x200b) + " example.com " + Char(0x202e) + "y",
       {"x" + Char(0x200b) + " |", "example.com|http://example.com", " " + Char(0x202e) + "y|"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Runs(c.text), c.runs) << c.name;

  // A character that may disguise an address, inside it or touching it
  // without a blank, leaves the whole text plain.
  ExpectPlain(
      {
          {"zero width space", 0x200b},     {"zero width joiner", 0x200d},   {"right-to-left mark", 0x200f},
          {"left-to-right embedding", 0x202a}, {"right-to-left override", 0x202e}, {"word joiner", 0x2060},
          {"right-to-left isolate", 0x2067}, {"soft hyphen", 0xad},         {"byte order mark", 0xfeff},
          {"Cyrillic a", 0x430},            {"Greek omicron", 0x3bf},       {"fullwidth a", 0xff41},
          {"combining acute", 0x301},       {"Hangul filler", 0x3164},      {"tag space", 0xe0020},
      },
      [](const QString& c) {
        return QStringList{"see https://pay" + c + "pal.com/login now", "see " + c + "https://paypal.com/login now",
                           "see https://paypal.com/login" + c + " now", "see exam" + c + "ple.com now"};
      });
}

// Signs that pass for a letter, a dot, a slash, a hyphen or an at sign, ASCII
// signs outside an address's characters, and the Hangul fillers, touching
// an address inside a word: before it, inside what reads as one address,
// after it. Each leaves the whole word plain.
TEST(WebLinks, SignsInsideAWordLeaveItPlain) {
  ExpectPlain(
      {
          {"ideographic zero as o", 0x3007},
          {"Hangul ieung as o", 0x3147},
          {"ideograph one as a hyphen", 0x4e00},
          {"long vowel mark as a hyphen", 0x30fc},
          {"katakana no as a slash", 0x30ce},
          {"ideographic full stop", 0x3002},
          {"fullwidth full stop", 0xff0e},
          {"halfwidth ideographic full stop", 0xff61},
          {"one dot leader", 0x2024},
          {"middle dot", 0xb7},
          {"fraction slash", 0x2044},
          {"division slash", 0x2215},
          {"fullwidth solidus", 0xff0f},
          {"big solidus", 0x29f8},
          {"hyphen", 0x2010},
          {"non-breaking hyphen", 0x2011},
          {"minus sign", 0x2212},
          {"fullwidth hyphen-minus", 0xff0d},
          {"fullwidth at", 0xff20},
          {"small at", 0xfe6b},
          {"backslash", '\\'},
          {"apostrophe", '\''},
          {"comma", ','},
          {"Hangul choseong filler", 0x115f},
          {"Hangul jungseong filler", 0x1160},
          {"halfwidth Hangul filler", 0xffa0},
      },
      [](const QString& c) {
        return QStringList{"see go" + c + "ogle.com/ now", "see https://pay" + c + "pal.com/login now",
                           "see https://login.evil.com" + c + "paypal.com/ now"};
      });
}

// Some CJK letters and signs pass for Latin letters or an address's signs
// (l, o, a hyphen, a slash, a dot). Touching an address, such a letter ends
// it only where its run, up to a blank or a sentence sign, holds no Latin
// letter or digit at all; otherwise the word reads as one longer address and
// stays plain, a second address in it too.
TEST(WebLinks, CjkLettersEndAnAddressOnlyWhereNoLatinTextGoesOn) {
  const std::vector<NamedChar> letters = {
      {"ideograph gun as l", 0x4e28},    {"Hangul i as l", 0x3163},        {"Bopomofo i as l", 0x3127},
      {"ideographic zero as o", 0x3007}, {"Hangul ieung as o", 0x3147},    {"ideograph mouth as o", 0x53e3},
      {"ideograph one as a hyphen", 0x4e00}, {"long vowel mark as a hyphen", 0x30fc},
      {"Hangul eu as a hyphen", 0x3161}, {"katakana no as a slash", 0x30ce}, {"ideograph dot", 0x4e36},
      {"ideograph slash", 0x4e3f},       {"iteration mark as a backslash", 0x30fd},
      {"voiced iteration mark", 0x30fe}, {"ideograph fu as a backslash", 0x4e40}, {"ideograph yin as L", 0x4e5a},
      {"ideograph work as I", 0x5de5},   {"ideograph divination as t", 0x535c}, {"katakana ro as o", 0x30ed},
      {"katakana e as I", 0x30a8},       {"Hangzhou one as l", 0x3021},
  };
  // Those letters, the middle dots, and every code point of the blocks whose
  // letters and signs are strokes, bars, circles and dots.
  std::vector<NamedChar> lookAlikes = letters;
  lookAlikes.push_back({"katakana middle dot", 0x30fb});
  lookAlikes.push_back({"halfwidth katakana middle dot", 0xff65});
  const struct {
    const char* name;
    uint first, last;
  } blocks[] = {
      {"Hangul jamo", 0x1100, 0x11ff},          {"Kangxi radical", 0x2f00, 0x2fdf},
      {"Bopomofo", 0x3100, 0x312f},             {"Hangul compatibility jamo", 0x3131, 0x318e},
      {"CJK stroke", 0x31c0, 0x31ef},           {"halfwidth Hangul jamo", 0xffa0, 0xffdc},
  };
  for (const auto& block : blocks)
    for (uint code = block.first; code <= block.last; ++code) lookAlikes.push_back({block.name, code});
  ExpectPlain(lookAlikes, [](const QString& c) {
    return QStringList{"see https://login.evil.co" + c + ".paypal.com/ now",  // after the top-level domain
                       "see https://login.evil.co" + c + QString::fromUtf8("．ｐａｙｐａｌ．ｃｏｍ now"),  // fullwidth
                       "see https://bank.co" + c + "jp now",                   // as the dot of a longer host
                       "see https://example.com/pay" + c + "pal now",          // inside the path
                       "see paypal" + c + "https://evil.com/ now",             // before a scheme
                       "see https://paypal.com" + c + "https://evil.com/ now"};  // between two addresses
  });
  for (const NamedChar& l : letters) {
    const QString c = Char(l.code);
    const QString sentence = QString::fromUtf8("请看") + c + "https://example.com/a" + c + QString::fromUtf8("好吗");
    EXPECT_EQ(Runs(sentence),
              QStringList({QString::fromUtf8("请看") + c + "|", "https://example.com/a|https://example.com/a",
                           c + QString::fromUtf8("好吗|")}))
        << l.name << ": with nothing Latin around";
  }
}

// What may stand right before "http://" or "https://" without a blank: a
// Chinese, Japanese or Korean letter or sentence sign, the fullwidth colon
// only after such text ("地址："). The fullwidth forms of "/", ".", "@" and
// ":" and the halfwidth ideographic full stop pass for an address's own
// signs, so an address after them is part of a longer word.
TEST(WebLinks, SignsBeforeASchemeThatPassForAddressSignsLeaveItPlain) {
  ExpectPlain({{"fullwidth solidus", 0xff0f},
               {"fullwidth full stop", 0xff0e},
               {"fullwidth at", 0xff20},
               {"fullwidth colon", 0xff1a},
               {"halfwidth ideographic full stop", 0xff61}},
              [](const QString& c) {
                return QStringList{"see https://paypal.com" + c + "https://evil.com/ now",
                                   "see " + c + "https://evil.com/ now"};
              });
  for (const char* sign : {"。", "，", "、", "；", "：", "！", "？", "（", "「", "【"}) {
    const QString before = QString::fromUtf8("请看") + QString::fromUtf8(sign);
    EXPECT_EQ(Runs(before + "https://example.com/"),
              QStringList({before + "|", "https://example.com/|https://example.com/"}))
        << sign;
  }
  EXPECT_EQ(Runs(QString::fromUtf8("see https://paypal.com，https://evil.com/ now")),
            QStringList({"see |", "https://paypal.com|https://paypal.com", QString::fromUtf8("，|"),
                         "https://evil.com/|https://evil.com/", " now|"}))
      << "two addresses parted by a comma";
}

// Chinese, Japanese and Korean sentences as people write them: what touches
// an address decides, not Latin words elsewhere in its run. Before it: a
// CJK letter, an emoji, arrow or other sign, a sentence sign, or a colon or
// full stop ending the run before the scheme; after it: a CJK letter with
// Latin words after it, a sentence sign. Each link opens what it shows.
TEST(WebLinks, CjkSentencesKeepTheLinksTheyHold) {
  const char* sentences[] = {
      "用Chrome打开[https://example.com]就行",
      "GitHub地址：[https://github.com/example/repo]",
      "2024年会议[https://example.com/meet]",
      "YouTubeで見て[https://www.example.com/watch?v=abc]",
      "URL：[https://example.jp/a]",
      "详情见[https://example.com]第2页",
      "打开[https://example.com]下载APP",
      "[https://example.jp]でPDFをダウンロード",
      "镜像：[https://a.example.com]，[https://b.example.com]",
      "参考[https://a.example.com]、[https://b.example.com]两个网站",
      "[https://example.com]，thanks",
      "[https://a.example.com],[https://b.example.com]",
      "请看[https://x.com/a]好吗",
      "链接:[https://example.com/a]",
      "活动详情👉[https://example.com/event]",
      "活动详情➡️[https://example.com/event]",
      "詳しくは→[https://example.jp/news]",
      "※[https://example.jp/faq] をご確認ください",
      "官网：[www.example.com|http://www.example.com]",
      "我们的网站[www.example.com|http://www.example.com]上线了",
      "有问题发邮件到[support@example.com|mailto:support@example.com]",
      "谢谢。请看[https://example.com/a]好吗",
  };
  for (const char* sentence : sentences) {
    const QString marked = QString::fromUtf8(sentence);
    EXPECT_EQ(Runs(Unmarked(marked)), MarkedRuns(marked)) << sentence;
  }
}

// The same shapes where the text beside an address reads as more of it: a
// ".", "/", "@" or ":" in any form in its run, Latin text on both sides of
// one character after it, a CJK letter or sign that passes for a Latin one
// or a sign touching it, Latin text before an address without a scheme.
// The whole word stays plain.
TEST(WebLinks, TextBesideAnAddressThatReadsAsMoreOfItLeavesItPlain) {
  const char* words[] = {
      "https://paypal.com：https://evil.com/",
      "https://paypal.com:https://evil.com/",
      "https://paypal.com。https://evil.com/",
      "https://paypal.com丨https://evil.com/",
      "https://paypal.com／https://evil.com/",
      "https://paypal.com→https://evil.com/",
      "https://paypal.com看https://evil.com/",
      "paypal.com看https://evil.com/",
      "paypal。com看https://evil.com/",
      "paypal．com👉https://evil.com/",
      "paypal@看https://evil.com/",
      "evil.com丶paypal.com",
      "https://evil.com丶paypal.com",
      "evil.com看paypal丶com",
      "https://evil.com看paypal丶com",
      "https://evil.com看paypal－com",
      "https://bank.co〮jp",
      "https://evil.com看paypal.com",
      "https://evil.com看paypal。com",
      "https://evil.com下载paypal／login",
      "paypal看evil.com",
      "paypal：evil.com",
      "paypal.com：www.evil.com",
      "paypal看support@evil.com",
  };
  for (const char* word : words) {
    const QString text = QString::fromUtf8(word);
    EXPECT_EQ(Runs(text), QStringList{text + "|"}) << word;
  }
}

// The ideographic full stop ends a sentence, and so an address before it,
// where what follows it in the word cannot read as more of that address: no
// dot, slash, at or colon, in ASCII, fullwidth or as another full stop. Right
// after a host, a CJK keyboard's full stop is the dot of a longer host when
// a Latin letter or digit follows («bank.co。jp»): the word stays plain.
TEST(WebLinks, AnIdeographicFullStopEndsAnAddressBeforeAPlainWord) {
  const struct {
    const char* name;
    QString text;
    QStringList runs;
  } cases[] = {
      {"blank after the stop", QString::fromUtf8("https://bank.co。 jp"),
       {"https://bank.co|https://bank.co", QString::fromUtf8("。 jp|")}},
      {"Chinese after the stop", QString::fromUtf8("https://example.com。明天见"),
       {"https://example.com|https://example.com", QString::fromUtf8("。明天见|")}},
      {"mail address ending a sentence", QString::fromUtf8("发邮件到ada@example.com。谢谢"),
       {QString::fromUtf8("发邮件到|"), "ada@example.com|mailto:ada@example.com", QString::fromUtf8("。谢谢|")}},
      {"after a path", QString::fromUtf8("https://example.com/a。next"),
       {"https://example.com/a|https://example.com/a", QString::fromUtf8("。next|")}},
      {"in a Chinese sentence", QString::fromUtf8("请看 https://example.com/a。Thanks"),
       {QString::fromUtf8("请看 |"), "https://example.com/a|https://example.com/a", QString::fromUtf8("。Thanks|")}},
      {"Chinese then Latin", QString::fromUtf8("https://example.com。谢谢Thanks!"),
       {"https://example.com|https://example.com", QString::fromUtf8("。谢谢Thanks!|")}},
      {"two Chinese sentences", QString::fromUtf8("请看https://example.com/a。谢谢。"),
       {QString::fromUtf8("请看|"), "https://example.com/a|https://example.com/a", QString::fromUtf8("。谢谢。|")}},
      {"host under another one", QString::fromUtf8("https://login.evil.com。paypal.com/"),
       {QString::fromUtf8("https://login.evil.com。paypal.com/|")}},
  };
  for (const auto& c : cases) EXPECT_EQ(Runs(c.text), c.runs) << c.name;

  for (const char* word : {"https://bank.co。jp", "请登录https://shop.example.com。cn", "https://example.com。Thanks",
                           "https://bank.co｡jp", "https://bank.co．jp", "https://bank.co﹒jp", "https://bank.co。ｊｐ",
                           "https://bank.co:8443。jp", "https://x.co。jp", "https://bank.co.。jp", "www.bank.co。uk",
                           "ada@bank.co。jp", "看https://bank.com。tw/x"}) {
    const QString text = QString::fromUtf8(word);
    EXPECT_EQ(Runs(text), QStringList{text + "|"}) << word;
  }
  for (const char* sign : {".", "/", "@", ":", "．", "／", "＠", "：", "。", "｡", "․"}) {
    const QString text = QString::fromUtf8("https://login.evil.com。paypal") + QString::fromUtf8(sign) + "com";
    EXPECT_EQ(Runs(text), QStringList{text + "|"}) << sign;
  }
}

// The system's handler as the helper reaches it: every address recorded.
class TOpenRecorder : public HSystemServices {
 public:
  qint64 now() override { return 1700000000; }
  int run(const QString&, const QStringList&, int) override { return 0; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return true; }
  void openUrl(const QUrl& url) override { opened->append(url.toString(QUrl::FullyEncoded)); }
  QStringList* opened = nullptr;
};

class OpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto recorder = std::make_unique<TOpenRecorder>();
    recorder->opened = &opened_;
    HGlobal::instance()->setSystemServices(std::move(recorder));
  }
  QStringList opened_;
};

TEST_F(OpeningTest, OnlyCheckedAddressesReachTheDesktop) {
  HGlobal* global = HGlobal::instance();
  EXPECT_FALSE(global->openLink("FILE:///tmp/x.EXE"));
  EXPECT_FALSE(global->openLink("smb://host.example/x.exe"));
  EXPECT_FALSE(global->openLink("javascript:alert(1)"));
  EXPECT_TRUE(global->openLink("HTTPS://Example.com/a"));
  EXPECT_TRUE(global->openLink("mailto:ada@example.com"));
  EXPECT_EQ(opened_, QStringList({"https://example.com/a", "mailto:ada@example.com"}));
}

}  // namespace
