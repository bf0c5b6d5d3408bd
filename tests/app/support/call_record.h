// The tests' body of traceCall (core/call_trace.h): every call the managers
// note, kept in order as "call first second" (the arguments as text, when
// given). Linking a test that uses this header replaces the program's body,
// which keeps nothing. GUI thread only.
#pragma once

#include <QStringList>

// Every call since the start or the last clear, oldest first.
QStringList tracedCalls();
void clearTracedCalls();
