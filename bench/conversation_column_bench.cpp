// The conversation column over the 5,000 stored conversations of the
// conversation list benchmark (2,500 groups, 20 pinned): from the
// history-finished event, which loads the list as the sign-in does, to the
// column's first frame; then the time of each frame while the list scrolls
// from top to bottom one row height per frame (median and 99th percentile).
// The reference is a bare ListView of plain text rows over the same model.
// The window draws in software on the offscreen platform unless another is
// chosen. It runs itself again through the program tests' isolation script.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "conversation_store.h"
#include "conversations/im_session_list_manager.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "isolated_run.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/qml_warning_gate.h"

namespace {

using namespace conversation_store;

constexpr int kRowHeight = 64;

const char kBareHost[] = R"(
import QtQuick 2.9
import QtQuick.Window 2.2
Window {
    width: 1366
    height: 768
    visible: true
    ListView {
        objectName: "sessionList"
        width: 280
        height: parent.height
        clip: true
        model: sessionListManager
        delegate: Text {
            width: 280
            height: 64
            text: model.modelData.name + "  " + model.modelData.content
        }
    }
}
)";

// The engine with the program's objects and the post-login models, once.
struct TPages {
  TPages() {
    factory = std::make_unique<ImCreateClassManager>(engine.rootContext(), nullptr);
    prepareQmlEngine(engine, qApp, factory.get(), ImLoginManager::instance());
    factory->initPreClass();
    factory->createPostClass();
  }
  QQmlEngine engine;
  std::unique_ptr<ImCreateClassManager> factory;
};

// Released before the program's singletons, which its pages read.
std::unique_ptr<TPages> g_pages;

TPages& Pages() {
  if (!g_pages) g_pages = std::make_unique<TPages>();
  return *g_pages;
}

// Runs events until the window has swapped a frame; false after 10 s.
bool NextFrame(QQuickWindow* window) {
  bool swapped = false;
  const QMetaObject::Connection connection =
      QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
  window->update();
  QElapsedTimer limit;
  limit.start();
  while (!swapped && limit.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  QObject::disconnect(connection);
  return swapped;
}

std::unique_ptr<QQuickWindow> Open(bool column) {
  QQmlComponent component(&Pages().engine);
  if (column)
    component.loadUrl(QUrl::fromLocalFile(VORDA_COLUMN_HOST));
  else
    component.setData(kBareHost, QUrl());
  return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow*>(component.create()));
}

void LoadList() {
  UIMessage finished;
  finished.m_Method = 100013;
  ImSessionListManager::instance()->onNotify(&finished);
}

// The history-finished event to the first frame of a new window over the
// loaded list.
void BM_FirstFrame(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  const bool column = state.range(0) == 1;
  ImSessionListManager* list = ImSessionListManager::instance();
  for (auto _ : state) {
    list->wipeData();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    LoadList();
    std::unique_ptr<QQuickWindow> window = Open(column);
    if (!window || !NextFrame(window.get())) return state.SkipWithError("no frame");
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    if (list->itemCount() != kConversations) return state.SkipWithError("wrong list");
  }
}
BENCHMARK(BM_FirstFrame)->ArgName("column")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Each frame's time while the list moves down one row height per frame,
// from the top to the bottom.
void BM_ScrollFrames(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  const bool column = state.range(0) == 1;
  if (ImSessionListManager::instance()->itemCount() != kConversations) LoadList();
  std::unique_ptr<QQuickWindow> window = Open(column);
  if (!window || !NextFrame(window.get())) return state.SkipWithError("no window");
  QQuickItem* list = window->findChild<QQuickItem*>("sessionList");
  if (!list) return state.SkipWithError("no list");
  std::vector<double> frames;
  for (auto _ : state) {
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    NextFrame(window.get());
    const double bottom = list->property("contentHeight").toDouble() - list->height();
    for (double y = list->property("contentY").toDouble(); y < bottom;) {
      y = std::min(bottom, y + kRowHeight);
      QElapsedTimer timer;
      timer.start();
      list->setProperty("contentY", y);
      if (!NextFrame(window.get())) return state.SkipWithError("no frame");
      frames.push_back(timer.nsecsElapsed() / 1e6);
    }
  }
  std::sort(frames.begin(), frames.end());
  state.counters["frames"] = frames.size();
  state.counters["median_ms"] = frames[frames.size() / 2];
  state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}
BENCHMARK(BM_ScrollFrames)->ArgName("column")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_pages.reset();
  HSingletons::DeleteAll();
  ImUiInterface::instance()->Release();
  return 0;
}
