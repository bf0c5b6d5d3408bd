#include "core/call_trace.h"

// Weak: a test's body of the same name takes its place at link time.
__attribute__((weak)) void traceCall(const char*, const QVariant&, const QVariant&) {}
