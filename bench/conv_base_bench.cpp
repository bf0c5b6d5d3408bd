// The conversation model base: queryMessages of one page of 1,000 mixed
// rows (texts with extension remarks, pictures whose files are present,
// group notifications, charts, recalled texts) against a raw prepared
// sqlite3 select of the same 23 columns into QVariantMaps; and
// getGroupNotifyContent of 10,000 notifications of every kind against bare
// QJsonDocument::fromJson of the same texts. The ratios follow the table. The core is initialised but
// not run: nothing connects. The program's debug lines are off, as in a
// production build. It runs itself again through the program tests'
// isolation script, so what it writes goes to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <memory>
#include <vector>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "support/conv_harness.h"
#include "support/temp_dir.h"
#include "app_bench_account.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"

namespace {

constexpr int kRows = 1000;
constexpr int kNotices = 10000;
const QString kMe = "100000@vorda.test";
const QString kPeer = "100001@vorda.test";

const char* const kNoticeTexts[] = {
    R"({"notify":"create","nick":"Ann","userid":"1"})",
    R"({"notify":"set","nick":"Ann","userid":"1","groupname":"Team"})",
    R"({"notify":"set","nick":"Ann","userid":"1","topmsg":""})",
    R"({"notify":"banuser","nick":"Ann","members":"A,B,C","count":3})",
    R"({"notify":"addeduser","nick":"Ann","members":"A,B,C,D","count":4})",
    R"({"notify":"groupban","nick":"Ann","banpic":1})",
    R"({"notify":"changeowner","members":[{"nick":"Bo"}]})",
    R"({"notify":"removeuser","members":"A,B","count":2})",
};

// The account database with one conversation of 1,000 rows, opened in the
// core once.
struct TConversation : TBenchAccountFolder {
  TConversation() {
    ok = OpenBenchAccount(path(), kMe);
    const QString picture = QString::fromStdString(dir.File("present.png"));
    QFile(picture).open(QIODevice::WriteOnly);
    for (int i = 0; ok && i < kRows; ++i) {
      TSeedRow row;
      row.fromuser = i % 3 ? kPeer : kMe;
      row.touser = i % 3 ? kMe : kPeer;
      row.sendtime = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 45).toString("yyyy-MM-dd hh:mm:ss");
      switch (i % 10) {
        case 0:
        case 1:
          row.msgtype = 2;
          row.content = "http://127.0.0.1:9/p/" + QString::number(i) + ".png";
          row.remark = R"({"filename":"p.png","filesize":2048,"width":10,"height":20})";
          row.localpath = picture;
          break;
        case 2:
        case 3:
          row.msgtype = 6;
          row.content = kNoticeTexts[i % 8];
          break;
        case 4:
          row.msgtype = 10;
          row.remark = R"({"kline":{"coin":"BTC","amount":1.5,"high":2,"low":1,"close":1.2}})";
          break;
        case 5:
          row.revokeflag = 1;
          row.remark = R"({"Revoker":"100001@vorda.test"})";
          break;
        default:
          row.content = "hello " + QString::number(i);
          row.remark = R"({"from":{"logo":"l","nick":"n"},"to":{},"atAll":false,"atUsers":[]})";
      }
      SeedMessage(path(), row);
    }
  }
};

TConversation& Conversation() {
  static TConversation* const conversation = new TConversation;
  return *conversation;
}

void BM_QueryMessages(benchmark::State& state) {
  if (!Conversation().ok) return state.SkipWithError("no database");
  TPageModel model;
  model.m_myAccount = kMe;
  for (auto _ : state) benchmark::DoNotOptimize(model.queryMessages(kPeer, 0, 0, kRows));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryMessages)->Unit(benchmark::kMillisecond);

// The same page's columns into maps on a connection of its own.
void BM_RawSelectIntoMaps(benchmark::State& state) {
  if (!Conversation().ok) return state.SkipWithError("no database");
  TPageModel model;
  const QByteArray sql = model.getQuerySql(kPeer, 0, 0, kRows).toUtf8();
  sqlite3* db = nullptr;
  sqlite3_open(Conversation().path().c_str(), &db);
  for (auto _ : state) {
    QList<QVariantMap> maps = RawSelectIntoMaps(db, sql.constData());
    benchmark::DoNotOptimize(maps);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSelectIntoMaps)->Unit(benchmark::kMillisecond);

void BM_GroupNotifyContent(benchmark::State& state) {
  if (!Conversation().ok) return state.SkipWithError("no database");
  TPageModel model;
  model.m_myAccount = kMe;
  for (auto _ : state)
    for (int i = 0; i < kNotices; ++i) benchmark::DoNotOptimize(model.getGroupNotifyContent(kNoticeTexts[i % 8]));
  state.SetItemsProcessed(state.iterations() * kNotices);
}
BENCHMARK(BM_GroupNotifyContent)->Unit(benchmark::kMillisecond);

void BM_BareJsonParse(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kNotices; ++i)
      benchmark::DoNotOptimize(QJsonDocument::fromJson(QString(kNoticeTexts[i % 8]).toUtf8()));
  state.SetItemsProcessed(state.iterations() * kNotices);
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); },
                                  {{"BM_QueryMessages", "BM_RawSelectIntoMaps"},
                                   {"BM_GroupNotifyContent", "BM_BareJsonParse"}});
}
