#include "support/call_record.h"

#include "core/call_trace.h"

namespace {

// Never destroyed: managers still alive at exit are deleted after static
// objects have begun to go.
QStringList& Calls() {
  static QStringList* const calls = new QStringList;
  return *calls;
}

}  // namespace

void traceCall(const char* call, const QVariant& first, const QVariant& second) {
  QString line = QString::fromUtf8(call);
  for (const QVariant* argument : {&first, &second})
    if (argument->isValid()) line += ' ' + argument->toString();
  Calls() << line;
}

QStringList tracedCalls() { return Calls(); }

void clearTracedCalls() { Calls().clear(); }
