// The message rows against plain text rows over the same model: a page of
// 60 rows of every kind (the fixture conversation's kinds in turn, pictures
// included) to its first frame (wall time; the GUI thread's processor time,
// which a busy machine disturbs less; the items made for it), and the
// frame times while scrolling through 1,000 such rows (median and 99th
// percentile). The rows are the chat page's delegate over a plain model, so
// only the rows and the view are measured. Run under a display (xvfb-run);
// prints one line per figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "frame_timing.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/bubble_fixture.h"
#include "support/qml_warning_gate.h"

namespace {

constexpr int kPageRows = 60;
constexpr int kScrollRows = 1000;
constexpr int kScrollFrames = 600;
constexpr int kRounds = 15;

// One window with an empty list whose rows are the message rows or plain
// text; fill(count) gives it that many rows of the fixture.
const char* const kWindow = R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import "qrc:/qml"
import "BUBBLE_ROWS" as Rows
Window {
    width: 900; height: 768; visible: true; color: "#F5F5F5"
    property Item list: view
    property bool plain: false
    function fill(count) { view.model = Rows.rows(bubblePictures, count) }
    function empty() { view.model = [] }
    Component { id: rowDelegate; HSessionDelegate {} }
    Component {
        id: textDelegate
        Text {
            width: ListView.view.width; height: implicitHeight + 24; text: modelData.content
            textFormat: Text.PlainText; font.pixelSize: 14; color: "#333333"; wrapMode: Text.Wrap
        }
    }
    ListView { id: view; anchors.fill: parent; delegate: plain ? textDelegate : rowDelegate }
}
)";

struct Figures {
  double firstFrameMs = 0;
  double firstFrameCpuMs = 0;
  int items = 0;  // made under the list for the first page
  double medianFrameMs = 0;
  double p99FrameMs = 0;
};

// The items of item's visual tree below it.
int ItemsUnder(const QQuickItem* item) {
  int count = 0;
  for (const QQuickItem* child : item->childItems()) count += 1 + ItemsUnder(child);
  return count;
}

Figures Measure(QQmlEngine& engine, bool plain) {
  Figures f;
  QQmlComponent component(&engine);
  component.setData(WithBubbleRows(kWindow), QUrl("qrc:/qml/bubbles_bench.qml"));
  std::unique_ptr<QObject> object(component.create());
  if (!object) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  object->setProperty("plain", plain);
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  if (!QTest::qWaitForWindowExposed(window)) {
    std::fprintf(stderr, "the window is not shown (is there a display?)\n");
    std::exit(1);
  }
  auto* list = object->property("list").value<QQuickItem*>();
  const FrameCounter frames(window);

  // A page of 60 rows to its first frame, the median of a few rounds.
  std::vector<double> firsts, firstsCpu;
  for (int round = 0; round < kRounds; ++round) {
    QMetaObject::invokeMethod(object.get(), "empty");
    frames.nextFrame();
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    QMetaObject::invokeMethod(object.get(), "fill", Q_ARG(QVariant, kPageRows));
    frames.waitPast(frames.frames());
    firsts.push_back(clock.nsecsElapsed() / 1e6);
    firstsCpu.push_back(ThreadCpuMs() - cpu);
  }
  f.firstFrameMs = Median(firsts);
  f.firstFrameCpuMs = Median(firstsCpu);
  f.items = ItemsUnder(list);

  // Scrolling: 30 px a frame down through 1,000 rows.
  QMetaObject::invokeMethod(object.get(), "fill", Q_ARG(QVariant, kScrollRows));
  frames.nextFrame();
  const ScrollTimes scrolled = frames.scroll(list, 30, kScrollFrames);
  f.medianFrameMs = scrolled.medianMs;
  f.p99FrameMs = scrolled.p99Ms;
  return f;
}

void Print(const char* what, double rows, double plain) {
  std::printf("%-38s message rows %8.1f ms   plain text %8.1f ms   ratio %5.2f\n", what, rows, plain,
              plain > 0 ? rows / plain : 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Frames are counted and timed on the GUI thread, which drives them.
  qputenv("QSG_RENDER_LOOP", "basic");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  QTemporaryDir pictures;
  QQmlEngine engine;
  prepareQmlEngine(engine, &app, nullptr, nullptr);
  PrepareBubblePictures(engine.rootContext(), pictures.path());
  QQmlPropertyMap conversation;
  PrepareBubbleConversation(engine.rootContext(), &conversation);
  const Figures plain = Measure(engine, true);
  const Figures rows = Measure(engine, false);
  Print("60 mixed rows to first frame", rows.firstFrameMs, plain.firstFrameMs);
  Print("the same, GUI thread processor time", rows.firstFrameCpuMs, plain.firstFrameCpuMs);
  std::printf("%-38s message rows %8d      plain text %8d\n", "items made for the first page", rows.items,
              plain.items);
  Print("scroll 1,000 rows, median frame", rows.medianFrameMs, plain.medianFrameMs);
  Print("scroll 1,000 rows, 99th percentile", rows.p99FrameMs, plain.p99FrameMs);
  return 0;
}
