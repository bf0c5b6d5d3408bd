// The program's first sign-in of the demo service's large account (3,000
// friends, 1,000 groups, 2,000 conversations; tests/peer/demo_large.h):
// from the login window's login (the sixth digit of the code, typed once
// the window has drawn and the main window's component is compiled) to the
// conversation list complete (every stored conversation in, the total of
// their unread counts reached) and then to the main window's next frame
// drawn with it, against the floor of the same run (signin_floor.h: the
// pages the program fetched, again with libcurl, plus raw inserts of the
// rows it stored, one transaction per page). The steps between are printed
// too: the library's login event, the login manager's signal (after the
// login page has made the main window), the end of the history, and the CPU
// time the program's GUI thread spent from the sixth digit to that frame,
// which a busy machine inflates less than the steps' wall-clock times.
//
// Each sign-in is a fresh program process with folders of its own (a first
// sign-in needs an empty account database), its pages drawn offscreen in
// software, spawned so that the service, which runs once in this process and
// records the requests, keeps its memory as it is (spawned_child.h). The
// first sign-in's requests and database make the floor's pages. The sign-in
// includes the fixed one-second pause the library makes between the address
// probe and the signed login. Each round signs in twice, with the pause on
// the real clock and with the library's clock moved past it (the program
// links the library's objects itself, so that its clock can be replaced),
// then measures the floor: the closing lines give both ratios.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <curl/curl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"
#include "core/tls_defaults.h"
#include "core/ui_message.h"
#include "demo_large.h"
#include "demo_service.h"
#include "isolated_run.h"
#include "login/im_login_manager.h"
#include "pause_skipping_clock.h"
#include "peer_cert.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "signin_floor.h"
#include "signin_paths.h"
#include "spawned_child.h"
#include "support/window_driver.h"
#include "support/qml_warning_gate.h"

namespace {

constexpr int kLoginEvent = 100004;
constexpr int kHistoryDone = 100013;
const char kChildFlag[] = "--signin-child";
// The child's second argument when the library's clock skips the pause.
const char kSkipPause[] = "skip-pause";

// ---- the program's side, in a process of its own ----

// Milliseconds from the sixth digit to each step; -1 when it never came.
// clickNs is the sixth digit on the steady clock, which every process of the
// machine shares.
struct TSteps {
  int64_t clickNs = 0;
  double loginEvent = -1;    // the library's 100004 at the hub
  double loginSuccess = -1;  // the login manager's signal, after its handlers
  double historyDone = -1;
  double listComplete = -1;
  double painted = -1;
  int64_t skippedMs = 0;  // the pause the library's clock moved past
  double guiCpu = -1;     // the GUI thread's CPU milliseconds, sixth digit to frame
};

// The calling thread's CPU time in milliseconds.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QQuickWindow* CurrentWindow(QQmlApplicationEngine& engine) {
  QObject* splash = engine.rootObjects().value(0);
  return splash ? qobject_cast<QQuickWindow*>(splash->property("currentWindow").value<QObject*>()) : nullptr;
}

// True once the root page holds the main window's component compiled.
bool MainPageReady(QQmlApplicationEngine& engine) {
  QObject* splash = engine.rootObjects().value(0);
  auto* component = splash ? qobject_cast<QQmlComponent*>(splash->property("indexPageComponent").value<QObject*>())
                           : nullptr;
  return component && component->isReady();
}

// Runs the GUI thread's events until done() holds or 120 s have passed.
template <class Done>
bool RunUntil(const Done& done) {
  QElapsedTimer limit;
  limit.start();
  // A tick, so that the limit is looked at while nothing else happens.
  QTimer tick;
  tick.start(100);
  while (!done() && limit.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// What the complete list shows as its total: the stored unread counts of
// the conversations it lists (the group notices' row keeps no count, the
// built-in accounts and the own account have no row, and nothing is muted
// in a first sign-in).
int StoredUnreadTotal(const QString& database, const QString& own) {
  sqlite3* db = nullptr;
  int total = 0;
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const QString notices = HGlobal::instance()->accountGroupNotify();
    const QString domain = "@" + notices.section('@', 1);
    const QStringList skipped = {notices, "4000003" + domain, "4000004" + domain, "4000005" + domain, own};
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select account, unread from vd_messagenew", -1, &select, nullptr);
    while (select && sqlite3_step(select) == SQLITE_ROW)
      if (!skipped.contains(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)))))
        total += sqlite3_column_int(select, 1);
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return total;
}

// Signs in through the login window; prints the steps and the account
// database's path on one line. With skipPause the library's clock moves
// past the pause.
int RunChild(int argc, char** argv, bool skipPause) {
  // Set before the library's threads start, and kept to the end: they read
  // it until the process ends.
  auto* libraryClock = new TPauseSkippingClock;
  SetClock(libraryClock);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  chooseSceneGraphBackend();
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  prepareScriptEngine();
  applyTlsDefaults(qEnvironmentVariable("VORDA_CA"));
  HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>());
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  const TPeerAccount account = TPeerLarge::Account();
  TSteps steps;
  QElapsedTimer clock;
  const QString database = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" +
                           QString::fromStdString(account.phone) + "/VordaChat.db";
  // The list manager exists from the login on (the login page makes the
  // post-login classes). When the history is done, everything is stored:
  // the total the list will show is read then (the reading's time is taken
  // off the later steps), and the list is checked after its load and at
  // each change of the total.
  ImSessionListManager* list = nullptr;
  ImSessionManager* session = nullptr;
  int expectedUnread = -1;
  double readingMs = 0;
  const auto checkComplete = [&] {
    if (steps.listComplete < 0 && steps.historyDone >= 0 && list->itemCount() > 0 &&
        session->unReadMsgCount() == expectedUnread)
      steps.listComplete = clock.nsecsElapsed() / 1e6 - readingMs;
  };
  // Connected before the managers exist, so the hub's events reach this
  // first: the login event is timed on its arrival.
  QObject::connect(ImUiInterface::instance()->notifyManager(), &ImNotifyManager::notify, qApp,
                   [&](const UIMessage* message) {
                     if (message->m_Method == kLoginEvent && steps.loginEvent < 0)
                       steps.loginEvent = clock.nsecsElapsed() / 1e6;
                     if (message->m_Method != kHistoryDone || steps.historyDone >= 0) return;
                     steps.historyDone = clock.nsecsElapsed() / 1e6;
                     const QString own = QString::fromUtf8(ImUiInterface::instance()->GetMyAccount());
                     expectedUnread = StoredUnreadTotal(database, own);
                     readingMs = clock.nsecsElapsed() / 1e6 - steps.historyDone;
                     list = ImSessionListManager::instance();
                     session = ImSessionManager::instance();
                     QObject::connect(list, &ImSessionListManager::dataComplete, qApp, checkComplete,
                                      Qt::DirectConnection);
                     QObject::connect(session, &ImSessionManager::unReadMsgCountChanged, qApp, checkComplete,
                                      Qt::DirectConnection);
                   });

  QQmlApplicationEngine engine;
  auto factory = std::make_shared<ImCreateClassManager>(engine.rootContext(), nullptr);
  factory->initPreClass();
  if (loadRootPage(engine, qApp, factory.get(), ImLoginManager::instance()) != 0) return 2;
  QQuickWindow* login = CurrentWindow(engine);
  if (!login || !FindItem(login->contentItem(), "codeInput")) return 3;
  login->setProperty("qrcodeLogin", false);
  FindItem(login->contentItem(), "phoneInput")->setProperty("text", QString::fromStdString(account.phone));
  QQuickItem* code = FindItem(login->contentItem(), "codeInput");
  const QString digits = QString::fromStdString(account.verifyCode);
  code->setProperty("text", digits.left(digits.size() - 1));
  // A person types the last digit into a window already drawn, by when the
  // main window's component (compiled on the loader thread after that first
  // frame) is ready: the sign-in is timed from that state, not from one
  // still starting up, whose first frame and compilation would run inside
  // the timed steps.
  if (!RunUntil([&] { return MainPageReady(engine); })) return 5;

  QObject::connect(ImLoginManager::instance(), &ImLoginManager::loginSuccess, qApp,
                   [&] { steps.loginSuccess = clock.nsecsElapsed() / 1e6; });
  steps.clickNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
  if (skipPause) libraryClock->Arm();
  const double cpuAtClick = ThreadCpuMs();
  clock.start();
  code->setProperty("text", digits);
  const bool complete = RunUntil([&] { return steps.listComplete >= 0; });
  QQuickWindow* main = CurrentWindow(engine);
  if (complete && main && main != login) {
    // A frame asked for now draws the complete list.
    QObject::connect(main, &QQuickWindow::frameSwapped, qApp, [&] {
      if (steps.painted >= 0) return;
      steps.painted = clock.nsecsElapsed() / 1e6 - readingMs;
      steps.guiCpu = ThreadCpuMs() - cpuAtClick;
    });
    main->update();
    RunUntil([&] { return steps.painted >= 0; });
  }
  if (!complete && list && session)
    std::fprintf(stderr, "incomplete: %d rows, %d unread of %d\n", list->itemCount(), session->unReadMsgCount(),
                 expectedUnread);
  steps.skippedMs = libraryClock->TakeSkipped();
  std::printf("steps %lld %.3f %.3f %.3f %.3f %.3f %lld %.3f %s\n", static_cast<long long>(steps.clickNs),
              steps.loginEvent, steps.loginSuccess, steps.historyDone, steps.listComplete, steps.painted,
              static_cast<long long>(steps.skippedMs), steps.guiCpu, database.toUtf8().constData());
  std::fflush(stdout);
  // The process ends here: what a sign-in leaves running is not measured.
  _exit(complete ? 0 : 4);
}

// ---- the service's side: this process ----

// The service with the large account, started once.
struct TService {
  TPeerDemo demo;
  QTemporaryDir folder;
};

TService& Service() {
  static TService* service = [] {
    auto* s = new TService;
    signin_floor::StartLargeAccountService(s->demo);
    // The service's certificate authority, which the program and its
    // library trust through VORDA_CA as the demo program does.
    if (!WritePeerAuthorityPem(s->folder.filePath("peer-ca.pem").toStdString())) std::abort();
    // The login window's QR polls are held longer than their one-second
    // spacing, so that no wait of theirs meets the clock armed to skip the
    // sign-in's pause.
    s->demo.login->SetQRScript(std::numeric_limits<int>::max(), 1500, false);
    return s;
  }();
  return *service;
}

// One program sign-in and the requests it made.
struct TProgramRun {
  TSteps steps;
  std::string database;
  std::vector<TPeerRequest> requests;
  bool ok = false;
};

// A fresh program process in folders of its own below the service's.
TProgramRun RunProgram(const char* self, int index, bool skipPause) {
  TService& service = Service();
  const QString base = service.folder.filePath(QString("run-%1").arg(index));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"config", "data", "cache", "runtime"}) {
    QDir().mkpath(base + "/" + name);
    env.insert(QString("XDG_%1_%2").arg(QString(name).toUpper(), name == QString("runtime") ? "DIR" : "HOME"),
               base + "/" + name);
  }
  QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("VORDA_SERVER", QString("127.0.0.1:%1").arg(service.demo.http.HttpPort()));
  env.insert("VORDA_OSS", QString("127.0.0.1:%1").arg(service.demo.http.HttpsPort()));
  env.insert("VORDA_CA", service.folder.filePath("peer-ca.pem"));
  service.demo.http.ClearRequests();
  // Spawned, not forked: a fork would leave the service's memory to fault
  // again in its handlers (spawned_child.h).
  const TSpawnedChild child =
      RunSpawnedChild(self, skipPause ? QStringList{kChildFlag, kSkipPause} : QStringList{kChildFlag}, env, 180000);
  TProgramRun run;
  if (!child.finished) return run;
  // The library prints lines of its own; the steps are the line that starts so.
  QList<QByteArray> words;
  QByteArray stepsLine;
  for (const QByteArray& line : child.output.split('\n'))
    if (line.startsWith("steps ")) stepsLine = line.trimmed();
  // Nine words, then the path (which may hold blanks).
  words = stepsLine.split(' ');
  while (words.size() > 10) {
    const QByteArray last = words.takeLast();
    words.last() += ' ' + last;
  }
  run.ok = child.exitCode == 0 && words.size() == 10;
  if (!run.ok) {
    std::fprintf(stderr, "the program ended with %d: %s\n", child.exitCode, stepsLine.constData());
    return run;
  }
  run.steps = {words[1].toLongLong(), words[2].toDouble(), words[3].toDouble(), words[4].toDouble(),
               words[5].toDouble(), words[6].toDouble(), words[7].toLongLong(), words[8].toDouble()};
  run.database = words[9].toStdString();
  run.ok = run.steps.painted >= 0 && (run.steps.skippedMs > 0) == skipPause;
  if (!run.ok) std::fprintf(stderr, "the pause was %s\n", skipPause ? "not skipped" : "skipped");
  // The requests from the sixth digit to the frame: the ones the sign-in
  // made, without the login window's polls for a scanned QR code, which
  // wait a second each beside the sign-in.
  const std::chrono::steady_clock::time_point click{std::chrono::nanoseconds(run.steps.clickNs)};
  const auto end = click + std::chrono::microseconds(static_cast<int64_t>(run.steps.painted * 1000));
  for (const TPeerRequest& request : service.demo.http.Requests())
    if (request.received >= click && request.received <= end && request.path.rfind("/navigation/qrcode/", 0) != 0)
      run.requests.push_back(request);
  return run;
}

const char* g_self = nullptr;
// Ours with the pause, ours with the library's clock moved past it.
std::vector<TProgramRun> g_runs;
std::vector<TProgramRun> g_runsSkipped;
std::vector<double> g_floor;
// The runs without the pause and the floor, by the kind of request.
signin_paths::TPaths g_pathsSkipped;
signin_paths::TPaths g_floorPaths;

// A fresh database at path with the schema of the one at source and no
// rows, opened with the library's pragmas; the caller closes it.
sqlite3* EmptyCopy(const std::string& source, const std::string& path) {
  std::remove(path.c_str());
  sqlite3* from = nullptr;
  sqlite3* db = nullptr;
  sqlite3_open(source.c_str(), &from);
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
  sqlite3_stmt* schema = nullptr;
  sqlite3_prepare_v2(from, "select sql from sqlite_master where sql is not null and name not like 'sqlite_%'", -1,
                     &schema, nullptr);
  while (schema && sqlite3_step(schema) == SQLITE_ROW)
    sqlite3_exec(db, reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)), nullptr, nullptr, nullptr);
  sqlite3_finalize(schema);
  sqlite3_close(from);
  return db;
}

// Rounds of the three, one after another in each round, so that all three
// meet the same load of the machine: ours with the pause, ours with the
// library's clock moved past it, and the floor (whose pages and rows come
// from the first sign-in). The time of a round is ours without the pause.
void BM_Rounds(benchmark::State& state) {
  int index = 0;
  std::vector<signin_floor::TPage> pages;
  std::string schemaDb;
  const std::string floorDb = Service().folder.filePath("floor.db").toStdString();
  std::vector<double> pageMs;
  for (auto _ : state) {
    TProgramRun run = RunProgram(g_self, index++, false);
    TProgramRun skipped = RunProgram(g_self, index++, true);
    if (!run.ok || !skipped.ok) return state.SkipWithError("the program's sign-in did not complete");
    if (pages.empty()) {
      size_t untied = 0;
      pages = signin_floor::BuildPages(Service().demo.http, run.requests, run.database, untied);
      schemaDb = run.database;
      size_t rows = 0;
      for (const signin_floor::TPage& page : pages)
        for (const signin_floor::TTableRows& table : page.tables) rows += table.rows.size();
      state.counters["requests"] = static_cast<double>(pages.size());
      state.counters["rows"] = static_cast<double>(rows);
      state.counters["rows_without_page"] = static_cast<double>(untied);
    }
    sqlite3* db = EmptyCopy(schemaDb, floorDb);
    g_floor.push_back(signin_floor::Floor(Service().demo.http, pages, db, pageMs));
    signin_paths::NoteFloorSteps(g_floorPaths, pages, pageMs);
    // The library's steps end with its history, on the clock the processes share.
    const std::chrono::steady_clock::time_point click{std::chrono::nanoseconds(skipped.steps.clickNs)};
    signin_paths::NoteRequestSteps(
        g_pathsSkipped, skipped.requests,
        click + std::chrono::microseconds(static_cast<int64_t>(skipped.steps.historyDone * 1000)));
    sqlite3_close(db);
    state.SetIterationTime(skipped.steps.listComplete / 1000);
    g_runs.push_back(std::move(run));
    g_runsSkipped.push_back(std::move(skipped));
  }
}

BENCHMARK(BM_Rounds)->Name("ProgramSignIn/rounds")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

using signin_paths::Median;

template <class Step>
double MedianStep(const std::vector<TProgramRun>& runs, Step step) {
  std::vector<double> values;
  for (const TProgramRun& run : runs) values.push_back(step(run.steps));
  return Median(values);
}

// The steps of one way of signing in against the floor.
void Report(const char* what, const std::vector<TProgramRun>& runs, double floor) {
  const double complete = MedianStep(runs, [](const TSteps& s) { return s.listComplete; });
  const double painted = MedianStep(runs, [](const TSteps& s) { return s.painted; });
  std::printf("program sign-in, %s (medians, ms from the sixth digit): login event %.1f, login success %.1f, "
              "history done %.1f, list complete %.1f, painted %.1f; floor %.1f; ratio: list complete %.2f, "
              "painted %.2f; GUI thread CPU to the frame %.1f\n",
              what, MedianStep(runs, [](const TSteps& s) { return s.loginEvent; }),
              MedianStep(runs, [](const TSteps& s) { return s.loginSuccess; }),
              MedianStep(runs, [](const TSteps& s) { return s.historyDone; }), complete, painted, floor,
              complete / floor, painted / floor, MedianStep(runs, [](const TSteps& s) { return s.guiCpu; }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == kChildFlag)
    return RunChild(argc, argv, argc == 3 && std::string(argv[2]) == kSkipPause);
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QCoreApplication app(argc, argv);
  g_self = argv[0];
  benchmark::Initialize(&argc, argv);
  Service();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_runs.empty() || g_floor.empty()) return 0;
  const double floor = Median(g_floor);
  Report("with the one-second pause", g_runs, floor);
  Report("the library's clock moved past the pause", g_runsSkipped, floor);
  signin_paths::Print(g_pathsSkipped, g_floorPaths);
  return 0;
}
