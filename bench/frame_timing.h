// Frame timing for the benchmarks of QML windows: waiting on the event loop,
// counting a window's swapped frames and timing frames while a list scrolls.
// The frames are driven and timed on the GUI thread (QSG_RENDER_LOOP=basic).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

// Runs the event loop until done holds; false after 60 s.
inline bool Until(const std::function<bool()>& done) {
  QElapsedTimer limit;
  limit.start();
  while (!done()) {
    if (limit.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The processor time this thread has used, in ms: unlike the wall clock it
// does not grow while other programs hold the processor.
inline double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct ScrollTimes {
  double medianMs = 0;
  double p99Ms = 0;
};

// Counts the frames a window swaps.
class FrameCounter {
 public:
  explicit FrameCounter(QQuickWindow* window)
      : window_(window), counting_(QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames_; })) {}
  ~FrameCounter() { QObject::disconnect(counting_); }
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  int frames() const { return frames_; }

  // Waits for the next frame after the frame count at.
  void waitPast(int at) const {
    Until([&] { return frames_ > at; });
  }

  // Asks for a frame and waits until it is drawn.
  void nextFrame() const {
    const int at = frames_;
    window_->requestUpdate();
    waitPast(at);
  }

  // Moves list's contentY by step each frame for count frames; the
  // median and 99th percentile of the frame times.
  ScrollTimes scroll(QQuickItem* list, double step, int count) const {
    std::vector<double> times;
    QElapsedTimer frame;
    frame.start();
    const QMetaObject::Connection each = QObject::connect(window_, &QQuickWindow::frameSwapped, [&] {
      times.push_back(frame.nsecsElapsed() / 1e6);
      frame.restart();
      list->setProperty("contentY", list->property("contentY").toReal() + step);
      window_->requestUpdate();
    });
    window_->requestUpdate();
    Until([&] { return static_cast<int>(times.size()) > count; });
    QObject::disconnect(each);
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
  }

 private:
  QQuickWindow* window_;
  int frames_ = 0;
  QMetaObject::Connection counting_;
};
