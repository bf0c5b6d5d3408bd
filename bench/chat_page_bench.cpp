// The chat page over a conversation of 10,000 messages, against a bare
// ListView of plain text rows over the same rows: the time from opening to
// the first frame that shows the newest page (and to the page's own
// positioning, which waits for its rows to settle), the time to page back
// through 1,000 older messages twenty at a time, and the frame times while
// scrolling (median and 99th percentile). The rows come from the Quick
// Tests' fake of the open conversation, so only the page and the view are
// measured. Run under a display (xvfb-run); prints one line per figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <memory>

#include "core/h_global.h"
#include "fakes/chat_fakes.h"
#include "fakes/recording_fake.h"
#include "frame_timing.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/qml_warning_gate.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPage = 20;
constexpr int kPagedBack = 1000;
constexpr int kScrollFrames = 600;

// The page as the main window holds it, or the bare list.
const char* const kPageWindow =
    "import QtQuick 2.9\nimport QtQuick.Window 2.2\nimport \"qrc:/qml\"\n"
    "Window { width: 1366; height: 768; visible: true; color: \"white\"\n"
    "  property Item list: page.sessionListView\n"
    "  function open(account) { page.openSession(account, false) }\n"
    "  function ready() { return !page.isCurrentAccountLoading }\n"
    "  function loadMore() { page.doLoadMore() }\n"
    "  HSessionListPage { id: page; anchors.fill: parent } }";

const char* const kBareWindow =
    "import QtQuick 2.9\nimport QtQuick.Window 2.2\n"
    "Window { width: 1366; height: 768; visible: true; color: \"white\"\n"
    "  property Item list: view\n"
    "  function open(account) { sessionManager.entrySession(account, 0); view.model = sessionManager;"
    "    view.positionViewAtBeginning() }\n"
    "  function ready() { return view.count > 0 }\n"
    "  function loadMore() { var index = view.indexAt(view.contentX + 20, view.contentY + 8);"
    "    sessionManager.loadMoreMsg(); view.positionViewAtIndex(index, ListView.Beginning) }\n"
    "  ListView { id: view; x: 281; y: 52; width: parent.width - x; height: 546; clip: true\n"
    "    verticalLayoutDirection: ListView.BottomToTop\n"
    "    delegate: Text { width: ListView.view.width; height: implicitHeight + 16; text: model.modelData.content;"
    "      textFormat: Text.PlainText; font.pixelSize: 14; color: \"#333333\" } } }";

struct Figures {
  double firstFrameMs = 0;
  double positionedMs = 0;
  double pagingMs = 0;
  double medianFrameMs = 0;
  double p99FrameMs = 0;
};

bool Ready(QObject* window) {
  QVariant ready;
  QMetaObject::invokeMethod(window, "ready", Q_RETURN_ARG(QVariant, ready));
  return ready.toBool();
}

Figures Measure(QQmlEngine& engine, const char* qml, const QString& account) {
  Figures f;
  auto* model = qobject_cast<FakeSessionManager*>(engine.rootContext()->contextProperty("sessionManager").value<QObject*>());
  QQmlComponent component(&engine);
  component.setData(qml, QUrl("qrc:/qml/chat_page_bench.qml"));
  std::unique_ptr<QObject> object(component.create());
  if (!object) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  if (!QTest::qWaitForWindowExposed(window)) {
    std::fprintf(stderr, "the window is not shown (is there a display?)\n");
    std::exit(1);
  }
  auto* list = object->property("list").value<QQuickItem*>();
  const FrameCounter frames(window);

  // Opening: all 10,000 rows in the model, the newest at the bottom.
  QMetaObject::invokeMethod(model, "setResult", Q_ARG(QString, "openRows"), Q_ARG(QVariant, kRows));
  QMetaObject::invokeMethod(model, "setResult", Q_ARG(QString, "pageRows"), Q_ARG(QVariant, kPage));
  QElapsedTimer clock;
  clock.start();
  QMetaObject::invokeMethod(object.get(), "open", Q_ARG(QVariant, account));
  Until([&] { return list->property("count").toInt() == kRows; });
  frames.waitPast(frames.frames());
  f.firstFrameMs = clock.nsecsElapsed() / 1e6;
  Until([&] { return Ready(object.get()); });
  f.positionedMs = clock.nsecsElapsed() / 1e6;

  // Paging back: a newest page of twenty, then fifty pages of twenty at the
  // top, each until its frame is drawn.
  QMetaObject::invokeMethod(model, "setResult", Q_ARG(QString, "openRows"), Q_ARG(QVariant, kPage));
  QMetaObject::invokeMethod(object.get(), "open", Q_ARG(QVariant, account + "-paged"));
  Until([&] { return Ready(object.get()) && list->property("count").toInt() == kPage; });
  clock.restart();
  for (int loaded = 0; loaded < kPagedBack; loaded += kPage) {
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    const int count = list->property("count").toInt();
    QMetaObject::invokeMethod(object.get(), "loadMore");
    Until([&] { return list->property("count").toInt() == count + kPage; });
    frames.nextFrame();
  }
  f.pagingMs = clock.nsecsElapsed() / 1e6;

  // Scrolling: 30 px per frame from the newest row upwards.
  QMetaObject::invokeMethod(model, "setResult", Q_ARG(QString, "openRows"), Q_ARG(QVariant, kRows));
  QMetaObject::invokeMethod(object.get(), "open", Q_ARG(QVariant, account + "-scrolled"));
  Until([&] { return Ready(object.get()) && list->property("count").toInt() == kRows; });
  const ScrollTimes scrolled = frames.scroll(list, -30, kScrollFrames);
  f.medianFrameMs = scrolled.medianMs;
  f.p99FrameMs = scrolled.p99Ms;
  return f;
}

void Print(const char* what, double page, double bare) {
  std::printf("%-40s page %9.1f ms   bare list %9.1f ms   ratio %5.2f\n", what, page, bare, bare > 0 ? page / bare : 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Frames are counted and timed on the GUI thread, which drives them.
  qputenv("QSG_RENDER_LOOP", "basic");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  QQmlEngine engine;
  auto* classManager = new FakeClassManager(engine.rootContext(), &engine);
  auto* loginManager = new FakeLoginManager(&engine);
  prepareQmlEngine(engine, &app, classManager, loginManager);
  classManager->createPostClass();
  const Figures bare = Measure(engine, kBareWindow, "bare");
  const Figures page = Measure(engine, kPageWindow, "page");
  Print("open 10,000 to first frame", page.firstFrameMs, bare.firstFrameMs);
  std::printf("%-40s page %9.1f ms (its positioning waits for the rows to settle)\n", "open 10,000 to positioned",
              page.positionedMs);
  Print("page back through 1,000 (20 a page)", page.pagingMs, bare.pagingMs);
  Print("scroll frame time, median", page.medianFrameMs, bare.medianFrameMs);
  Print("scroll frame time, 99th percentile", page.p99FrameMs, bare.p99FrameMs);
  return 0;
}
