// The unasked-fetch gate on its own: what an ended fetch costs, which
// fetches hold today's budget and when one held back may ask again, and
// the day's spending a restart finds. The service's storage is the server
// the core was told of; nothing is fetched here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <memory>

#include "core/h_global.h"
#include "core/ui_core.h"
#include "core/unasked_fetch_gate.h"
#include "support/qstring_print.h"

// A gate as a new start of the program makes it, over the same settings.
class UnaskedFetchGateRestart {
 public:
  static std::unique_ptr<UnaskedFetchGate> make() { return std::unique_ptr<UnaskedFetchGate>(new UnaskedFetchGate); }
};

namespace {

const QString kStorage = "http://127.0.0.1:8123/files/";

class UnaskedFetchGateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core()->Init();
    core()->SetServerInfo("127.0.0.1", 8123);
  }
  static void TearDownTestSuite() { core()->Release(); }

  // A gate with a budget of kBudget on a day of its own for each test, so
  // no test sees another's spending.
  std::unique_ptr<UnaskedFetchGate> gate(int day) const {
    std::unique_ptr<UnaskedFetchGate> made = UnaskedFetchGateRestart::make();
    made->setDailyBudget(kBudget);
    made->setToday([day] { return QDate(2031, 1, 1).addDays(day); });
    return made;
  }
  // What today's budget has left, found by asking: the largest bound a
  // fetch is let through with (given back at once).
  static qint64 left(UnaskedFetchGate& gate) {
    qint64 low = 0, high = kBudget + 1;
    while (high - low > 1) {
      const qint64 mid = (low + high) / 2;
      const bool fits = gate.ask(kStorage + "probe.png", mid, QString()).verdict == UnaskedFetchGate::Fetch;
      if (fits) gate.end(kStorage + "probe.png", HGlobal::DownloadNone, 0);
      (fits ? low : high) = mid;
    }
    return low;
  }

  static constexpr qint64 kBudget = 10000;
};

// An ended fetch costs what it read, at most its bound, whether it was
// fetched or failed; its whole bound when its body ran past it; nothing
// when it did not happen.
TEST_F(UnaskedFetchGateTest, AnEndedFetchCostsWhatItRead) {
  const struct {
    const char* what;
    int state;
    qint64 read;
    qint64 cost;
  } cases[] = {
      {"fetched", HGlobal::Downloaded, 3000, 3000},
      {"failed after reading most of it", HGlobal::DownloadFailed, 2900, 2900},
      {"failed before its body", HGlobal::DownloadFailed, 0, 0},
      {"larger than its bound", HGlobal::DownloadTooLarge, 100, 4000},
      {"read past its bound", HGlobal::Downloaded, 9000, 4000},
      {"did not happen", HGlobal::DownloadNone, 0, 0},
  };
  int day = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<UnaskedFetchGate> g = gate(++day);
    ASSERT_EQ(g->ask(kStorage + "a.png", 4000, QString()).verdict, UnaskedFetchGate::Fetch);
    g->end(kStorage + "a.png", c.state, c.read);
    EXPECT_EQ(left(*g), kBudget - c.cost);
  }
}

// Only running fetches hold their bounds: one whose bound fits what the
// day has left, but not beside them, is answered Later (not past the
// budget) and may ask again once one ends. Message media run at most as
// many at once as the core runs; avatars and cards are not counted there.
TEST_F(UnaskedFetchGateTest, OnlyRunningFetchesHoldTheBudgetAndAnEndMakesRoom) {
  std::unique_ptr<UnaskedFetchGate> g = gate(200);
  QSignalSpy room(g.get(), &UnaskedFetchGate::roomMade);
  EXPECT_EQ(g->ask(kStorage + "1.png", 4000, QString()).verdict, UnaskedFetchGate::Fetch);
  EXPECT_EQ(g->ask(kStorage + "2.png", 4000, QString()).verdict, UnaskedFetchGate::Fetch);
  EXPECT_EQ(g->ask(kStorage + "3.png", 4000, QString()).verdict, UnaskedFetchGate::Later);
  EXPECT_EQ(g->ask(kStorage + "3.png", 2000, QString()).verdict, UnaskedFetchGate::Fetch);
  EXPECT_EQ(g->ask(kStorage + "big.png", kBudget + 1, QString()).verdict, UnaskedFetchGate::OverBudget);

  g->end(kStorage + "1.png", HGlobal::DownloadFailed, 500);
  ASSERT_TRUE(room.wait(5000));
  EXPECT_EQ(g->ask(kStorage + "4.png", 3500, QString()).verdict, UnaskedFetchGate::Fetch);
  EXPECT_EQ(g->ask(kStorage + "5.png", 1, QString()).verdict, UnaskedFetchGate::Later) << "9500 spent or held";

  std::unique_ptr<UnaskedFetchGate> media = gate(201);
  for (int n = 0; n < UnaskedFetchGate::kMediaFetchesAtOnce; ++n)
    EXPECT_EQ(media->ask(kStorage + QString("m%1.png").arg(n), 1, QString("/p/m%1").arg(n)).verdict,
              UnaskedFetchGate::Fetch);
  EXPECT_EQ(media->ask(kStorage + "waits.png", 1, "/p/waits").verdict, UnaskedFetchGate::Later);
  EXPECT_EQ(media->ask(kStorage + "avatar.png", 1, QString()).verdict, UnaskedFetchGate::Fetch);
  media->end(kStorage + "m0.png", HGlobal::Downloaded, 1);
  EXPECT_EQ(media->ask(kStorage + "waits.png", 1, "/p/waits").verdict, UnaskedFetchGate::Fetch);
}

// A restart finds the day's spending where the last run left it, and a
// new day starts it afresh; the bounds of fetches that ran are not kept.
TEST_F(UnaskedFetchGateTest, ARestartKeepsTheDaysSpending) {
  {
    std::unique_ptr<UnaskedFetchGate> before = gate(300);
    ASSERT_EQ(before->ask(kStorage + "spent.png", 6000, QString()).verdict, UnaskedFetchGate::Fetch);
    before->end(kStorage + "spent.png", HGlobal::Downloaded, 6000);
    ASSERT_EQ(before->ask(kStorage + "cut.png", 3000, QString()).verdict, UnaskedFetchGate::Fetch);
  }
  std::unique_ptr<UnaskedFetchGate> after = gate(300);
  EXPECT_EQ(left(*after), kBudget - 6000);
  EXPECT_EQ(after->ask(kStorage + "more.png", 4001, QString()).verdict, UnaskedFetchGate::OverBudget);
  std::unique_ptr<UnaskedFetchGate> nextDay = gate(301);
  EXPECT_EQ(left(*nextDay), kBudget);
}

}  // namespace
