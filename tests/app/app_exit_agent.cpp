// A test agent of the program's end (the test build type loads it when
// VORDA_TEST_AGENT names it, shell/test_agent): once the login window shows
// it takes the shared pool's only thread, so the start-up work that the
// window's first frame queues is still waiting there when the program ends
// (taken any earlier, the pages' own loading waits for the pool); it ends
// the program right after that frame, and lets the pool go once the pages'
// engine is gone. Its work then runs on into the program's end, until the
// application object starts to go (its clean-up routines run, Qt's SQL
// module's among them) or three seconds have passed, and it says which came
// first on standard output:
//   "exit-agent: pool work ended with the application"  the end waited for it
//   "exit-agent: the application went first"             it did not
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

struct Hold {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool applicationGoing = false;

  void Set(bool Hold::*flag) {
    std::lock_guard<std::mutex> lock(mutex);
    this->*flag = true;
    changed.notify_all();
  }
};

void Say(const char* line) {
  std::printf("exit-agent: %s\n", line);
  std::fflush(stdout);
}

// After the window's next frame (the program queues its start-up work at
// the first one, before this runs): the pool goes with the pages' engine,
// and the program ends.
void EndAfterFrame(QQuickWindow* window, Hold* hold) {
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [once, window, hold] {
        // Frames swapped before this ran have queued it again.
        if (!QObject::disconnect(*once)) return;
        QObject::connect(qmlEngine(window), &QObject::destroyed, [hold] { hold->Set(&Hold::released); });
        Say("ending the program");
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  window->update();
}

// Kept for the whole process: the pool's work may outlive the application.
Hold* const theHold = new Hold;

}  // namespace

extern "C" Q_DECL_EXPORT void vordaTestAgentStart() {
  Hold* hold = theHold;
  qAddPostRoutine([] { theHold->Set(&Hold::applicationGoing); });
  // The login window, once shown.
  auto* look = new QTimer(qApp);
  look->setInterval(10);
  QObject::connect(look, &QTimer::timeout, [look, hold] {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      auto* quick = qobject_cast<QQuickWindow*>(window);
      if (!quick || !quick->isVisible() || !qmlEngine(quick)) continue;
      look->stop();
      QThreadPool::globalInstance()->setMaxThreadCount(1);
      QThreadPool::globalInstance()->start([hold] {
        std::unique_lock<std::mutex> lock(hold->mutex);
        hold->changed.wait(lock, [hold] { return hold->released; });
        const bool gone =
            hold->changed.wait_for(lock, std::chrono::seconds(3), [hold] { return hold->applicationGoing; });
        Say(gone ? "the application went first" : "pool work ended with the application");
      });
      EndAfterFrame(quick, hold);
      return;
    }
  });
  look->start();
}
