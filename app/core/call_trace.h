// Where the managers note what the tests follow in order: their
// construction and destruction, the wipes, the logout and the network
// state. The program's own body does nothing with a note; a test links a
// body of its own that keeps them (tests/app/support/call_record.h).
#pragma once

#include <QVariant>

// One call ("ImLoginManager::wipeData", "~ImGroupManager") with up to two
// arguments. GUI thread only.
void traceCall(const char* call, const QVariant& first = QVariant(), const QVariant& second = QVariant());
