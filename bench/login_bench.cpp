// Wall time of one phone login: from the login manager's login() to its
// loginSuccess, against the facade-only register of the library's end-to-end
// test (SetDatabase, SetMobileLogin, MakeRegister, then event 100004 at a
// receiver of the hub) for the same account, on the same test peer in the same
// run. Both go through the HTTPS login, the probes and the signed datagram, and
// both end on the GUI thread after the hub's queued hand-over; the difference
// is the manager's own work: the account's folders, database connection and
// settings before the register, and the profile stored before the signal. Both
// include the core's fixed one-second pause between the probe and the signed
// login, so the ratio is near 1; the CPU column (the GUI thread's time) shows
// the manager's share. Each iteration logs out afterwards, untimed (the
// manager's start-up requests are answered first). The third measure is what
// a user waits for: from the login window's login (the sixth digit of the
// code) to the first frame of the main window that replaces it, the program's
// QML pages drawn offscreen in software. The facade runs first,
// before the manager exists, so nothing else reacts to its events. The
// program's debug lines are off, as in a production build. It runs itself again
// through the program tests' isolation script, so its settings and data go to
// folders of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "core/im_notify_manager.h"
#include "core/ui_message.h"
#include "isolated_run.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/login_peer.h"
#include "support/qml_warning_gate.h"

namespace {

using namespace login_peer;

constexpr int kLoginSuccess = 100004;
const char kPhone[] = "13800138000";
const char kNationCode[] = "+86";
const char kVerifyCode[] = "123456";

bool PeerUp() {
  static const bool up = StartLoginPeer("qr-bench-1");
  return up;
}

// Runs the GUI thread's events until the loop is quit, or 20 s have passed
// (false then).
bool RunLoop(QEventLoop& loop) {
  QTimer deadline;
  deadline.setSingleShot(true);
  bool late = false;
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    late = true;
    loop.quit();
  });
  deadline.start(20000);
  loop.exec();
  return !late;
}

// Ends the core's session and waits for the IM server's five goodbyes.
bool UnregisterAndWait() {
  const int goodbyes = g_im.SessionCounts().logouts;
  bridge()->MakeUnRegister();
  return RunEventsUntil([=] { return g_im.SessionCounts().logouts >= goodbyes + 5; });
}

// The register as the library's end-to-end test does it, the hub's event
// 100004 ending it.
void BM_FacadeRegister(benchmark::State& state) {
  if (!PeerUp()) return state.SkipWithError("the peer or the core did not start");
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" + kPhone;
  QDir().mkpath(folder);
  const QByteArray database = (folder + "/VordaChat.db").toUtf8();
  const QByteArray device = ImLoginManagerPrivate::machineDeviceId().toUtf8();
  QEventLoop loop;
  QObject::connect(bridge()->notifyManager(), &ImNotifyManager::notify, &loop, [&loop](const UIMessage* message) {
    if (message->m_Method == kLoginSuccess) loop.quit();
  });
  for (auto _ : state) {
    bridge()->SetDatabase(database.constData());
    bridge()->SetMobileLogin(kPhone, kNationCode, kVerifyCode, device.constData(), 1);
    bridge()->MakeRegister();
    if (!RunLoop(loop)) {
      state.SkipWithError("no event 100004");
      break;
    }
    state.PauseTiming();
    const bool out = UnregisterAndWait();
    state.ResumeTiming();
    if (!out) {
      state.SkipWithError("no logout");
      break;
    }
  }
}

void BM_ManagerLogin(benchmark::State& state) {
  if (!PeerUp()) return state.SkipWithError("the peer or the core did not start");
  ImLoginManager* login = manager();
  QEventLoop loop;
  QObject::connect(login, &ImLoginManager::loginSuccess, &loop, &QEventLoop::quit);
  for (auto _ : state) {
    login->login(kPhone, kNationCode, kVerifyCode);
    if (!RunLoop(loop)) {
      state.SkipWithError("no loginSuccess");
      break;
    }
    state.PauseTiming();
    const bool out = AwaitStartUpAnswers() && LogOutManager(true);
    state.ResumeTiming();
    if (!out) {
      state.SkipWithError("no logout");
      break;
    }
  }
}
// The program's pages over the same manager, made once.
struct Pages {
  QQmlApplicationEngine engine;
  std::shared_ptr<ImCreateClassManager> factory;
};

std::unique_ptr<Pages> g_pages;

Pages* PagesUp() {
  if (!g_pages) {
    g_pages = std::make_unique<Pages>();
    g_pages->factory = std::make_shared<ImCreateClassManager>(g_pages->engine.rootContext(), nullptr);
    g_pages->factory->initPreClass();
    if (loadRootPage(g_pages->engine, qApp, g_pages->factory.get(), manager()) != 0) return nullptr;
  }
  return g_pages.get();
}

QQuickWindow* ShownWindow(Pages* pages) {
  QObject* splash = pages->engine.rootObjects().value(0);
  return qobject_cast<QQuickWindow*>(splash->property("currentWindow").value<QObject*>());
}

// The item of that name in the visual tree (items placed through a default
// property alias keep another object parent).
QQuickItem* NamedUnder(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = NamedUnder(child, name)) return found;
  return nullptr;
}

QQuickItem* Named(QQuickWindow* window, const char* name) { return NamedUnder(window->contentItem(), name); }

void BM_LoginWindowToMainWindowFrame(benchmark::State& state) {
  if (!PeerUp()) return state.SkipWithError("the peer or the core did not start");
  Pages* pages = PagesUp();
  if (!pages) return state.SkipWithError("the pages did not load");
  QObject* splash = pages->engine.rootObjects().value(0);
  for (auto _ : state) {
    state.PauseTiming();
    QQuickWindow* login = ShownWindow(pages);
    if (!login || !Named(login, "codeInput")) {
      state.SkipWithError("no login window");
      break;
    }
    login->setProperty("qrcodeLogin", false);
    Named(login, "phoneInput")->setProperty("text", kPhone);
    Named(login, "codeInput")->setProperty("text", "12345");
    QEventLoop loop;
    QMetaObject::Connection swapped;
    const QMetaObject::Connection replaced = QObject::connect(splash, SIGNAL(currentWindowChanged()), &loop, SLOT(quit()));
    state.ResumeTiming();
    Named(login, "codeInput")->setProperty("text", kVerifyCode);
    bool drawn = RunLoop(loop);
    QQuickWindow* main = ShownWindow(pages);
    if (drawn && main != login) {
      swapped = QObject::connect(main, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
      drawn = RunLoop(loop);
    }
    state.PauseTiming();
    QObject::disconnect(replaced);
    QObject::disconnect(swapped);
    const bool out = drawn && AwaitStartUpAnswers() && LogOutManager(true);
    QMetaObject::invokeMethod(splash, "showLoginPage");
    state.ResumeTiming();
    if (!out) {
      state.SkipWithError("no main window frame or no logout");
      break;
    }
  }
}

BENCHMARK(BM_FacadeRegister)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ManagerLogin)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_LoginWindowToMainWindowFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  chooseSceneGraphBackend();  // the offscreen platform draws in software
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_pages.reset();
  if (PeerUp()) StopLoginPeer();
  return 0;
}
