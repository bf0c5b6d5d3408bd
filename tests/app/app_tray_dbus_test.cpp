// The tray on a desktop's session bus (under Xvfb, on a private bus): with a
// StatusNotifierWatcher whose host is registered, the icon is one
// StatusNotifierItem whose menu, clicks and notifications go over D-Bus, as
// the fake watcher and notification server (tests/app/fakes) see them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>

#include "core/h_config.h"
#include "core/h_global.h"
#include "support/build_file.h"
#include "support/delivery_recorder.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"
#include "support/tray_fixture.h"

namespace {

class TrayBusTest : public ::testing::Test {
 protected:
  // The fakes' notification server lists these capabilities.
  explicit TrayBusTest(const QStringList& capabilities = {})
      : fakes_(QString::fromStdString(BuildFile(VORDA_DESKTOP_BUS_FAKES)), capabilities) {}

  // The fakes own their names before the tray icon is made: Qt looks for a
  // watcher once, when the first icon is created.
  void SetUp() override {
    ASSERT_FALSE(fakes_.WaitForLine("READY").isEmpty()) << fakes_.Lines().join(QLatin1Char(10)).toStdString();
    fixture_ = std::make_unique<TTrayFixture>();
    tray_ = fixture_->tray();
    ASSERT_NE(tray_, nullptr) << fixture_->error().toStdString();
    HConfig::instance()->setDesktopNotificationVisible(true);
    HGlobal::instance()->setActive(false);
    tray_->setVisible(true);
    ASSERT_FALSE(fakes_.WaitForLine("REGISTERED ").isEmpty()) << fakes_.Lines().join(QLatin1Char(10)).toStdString();
  }

  // The fakes' answer to one command.
  QString ask(const QByteArray& command, const QString& answer) {
    fakes_.Write(command + "\n");
    return fakes_.WaitForLine(answer);
  }

  // Lines of the fakes starting with prefix.
  QStringList linesOf(const QString& prefix) { return fakes_.Lines().filter(QRegularExpression("^" + prefix)); }

  THelperProcess fakes_;
  std::unique_ptr<TTrayFixture> fixture_;
  HSystemTrayIcon* tray_ = nullptr;
};

TEST_F(TrayBusTest, OneItemRegistersAndItsMenuListsTheEntries) {
  EXPECT_EQ(ask("MENU", "MENU "), "MENU Restore|-|Quit");
  EXPECT_EQ(linesOf("REGISTERED ").size(), 1);
}

TEST_F(TrayBusTest, ActivatingTheItemTriggers) {
  QSignalSpy trigger(tray_, &HSystemTrayIcon::trigger);
  EXPECT_EQ(ask("ACTIVATE", "ACTIVATED"), "ACTIVATED ok");
  EXPECT_TRUE(RunEventsUntil([&] { return trigger.size() == 1; }));
}

TEST_F(TrayBusTest, MentionIsNotifiedAndItsClickNamesTheAccount) {
  QSignalSpy clicked(HGlobal::instance(), &HGlobal::messageAtMeClicked);
  tray_->showAtMessage("T", "M", "u1");
  const QString notify = fakes_.WaitForLine("NOTIFY ");
  const QStringList fields = notify.mid(7).split('|');
  ASSERT_EQ(fields.size(), 6) << notify.toStdString();
  EXPECT_EQ(fields[2], "T");
  EXPECT_EQ(fields[3], "M");
  EXPECT_EQ(fields[4], "2000");

  EXPECT_EQ(ask("INVOKE " + fields[0].toUtf8() + " default", "INVOKED"), "INVOKED");
  ASSERT_TRUE(RunEventsUntil([&] { return clicked.size() == 1; }));
  EXPECT_EQ(clicked.at(0).at(0).toString(), "u1");
  EXPECT_EQ(linesOf("NOTIFY ").size(), 1);
}

// A peer's message as the notification body: a server that reads markup
// gets it with the markup characters as entities, one that shows plain text
// gets it as typed.
struct MarkupCase {
  const char* name;
  QStringList capabilities;
  QString body;
};

void PrintTo(const MarkupCase& markupCase, std::ostream* out) { *out << markupCase.name; }

class TrayMarkupTest : public TrayBusTest, public ::testing::WithParamInterface<MarkupCase> {
 protected:
  TrayMarkupTest() : TrayBusTest(GetParam().capabilities) {}
};

const QString kMarkup = R"(<a href="http://127.0.0.1:9/">look</a> & <img src="http://127.0.0.1:9/p.png"><b>x</b>)";

TEST_P(TrayMarkupTest, TheBodyShowsThePeersCharactersAsTyped) {
  tray_->showAtMessage("Ann", kMarkup, "u1");
  const QString notify = fakes_.WaitForLine("NOTIFY ");
  const QStringList fields = notify.mid(7).split('|');
  ASSERT_EQ(fields.size(), 6) << notify.toStdString();
  EXPECT_EQ(fields[2], "Ann");
  EXPECT_EQ(fields[3], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TrayMarkupTest,
    ::testing::Values(
        MarkupCase{"ReadsMarkup",
                   {"actions", "body", "body-markup"},
                   "&lt;a href=\"http://127.0.0.1:9/\"&gt;look&lt;/a&gt; &amp; "
                   "&lt;img src=\"http://127.0.0.1:9/p.png\"&gt;&lt;b&gt;x&lt;/b&gt;"},
        MarkupCase{"ShowsPlainText", {"actions", "body"}, kMarkup}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

}  // namespace
