#include "core/stand_in_calls.h"

#include "core/app_log.h"

namespace {

// Never destroyed: stand-ins still alive at exit are deleted after static
// objects have begun to go.
QStringList& Calls() {
  static QStringList* const calls = new QStringList;
  return *calls;
}

}  // namespace

void recordStandInCall(const QString& call) {
  VLOG << call;
  Calls() << call;
}

QStringList standInCalls() { return Calls(); }

void clearStandInCalls() { Calls().clear(); }
