/*
 * Turns each gated QML warning into a non-fatal GoogleTest failure, so the running test goes on,
 * and installs the check of items left alive.
 */
#include <gtest/gtest.h>

#include "support/live_items.h"
#include "support/qml_warning_gate.h"

namespace QmlWarningGate {
namespace {

void AddFailure(const QString& message, const QString& file, int line) {
  const std::string where = file.isEmpty() ? std::string("(no QML file named)") : file.toStdString();
  ADD_FAILURE_AT(where.c_str(), line) << "a warning of our QML: " << message.toStdString();
}

}  // namespace

void InstallForGoogleTest() {
  Install(AddFailure);
  LiveItems::Install();
}

}  // namespace QmlWarningGate
