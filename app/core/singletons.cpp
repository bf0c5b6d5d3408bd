#include "core/singletons.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::function<void()>>& Deleters() {
  static std::vector<std::function<void()>> deleters;
  return deleters;
}

}  // namespace

void HSingletons::Track(std::function<void()> deleter) {
  std::vector<std::function<void()>>& deleters = Deleters();
  // Registered after the list exists, so it runs before the list is destroyed.
  static const bool atExit = std::atexit(&HSingletons::DeleteAll) == 0;
  (void)atExit;
  // Objects made while an application object exists end with it as well:
  // their threads then stop before Qt's own process-wide objects (network
  // and TLS settings among them) are destroyed at exit, while a thread may
  // still be using them. Qt forgets the routine once it has run.
  static QPointer<QCoreApplication> endsWith;
  if (QCoreApplication* app = QCoreApplication::instance(); app && endsWith != app) {
    endsWith = app;
    qAddPostRoutine(&HSingletons::DeleteAll);
  }
  deleters.push_back(std::move(deleter));
}

void HSingletons::DeleteAll() {
  // A destructor may create or end another singleton: take one at a time.
  while (!Deleters().empty()) {
    std::function<void()> deleter = std::move(Deleters().back());
    Deleters().pop_back();
    deleter();
  }
}
