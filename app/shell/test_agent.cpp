/*
 * Runs a start function from a library named at run time.
 */
#include "shell/test_agent.h"

#include <QLibrary>

#include "core/app_log.h"
#include "core/build_type.h"

void loadTestAgent() {
  if (EnvironmentType != 1) return;
  const QString path = qEnvironmentVariable("VORDA_TEST_AGENT");
  if (path.isEmpty()) return;
  QLibrary library(path);
  // resolve() also loads the library when needed.
  auto start = reinterpret_cast<void (*)()>(library.resolve("vordaTestAgentStart"));
  if (!start) {
    VWARN << "The test agent does not load: " << library.errorString();
    return;
  }
  // The library stays loaded afterwards: QLibrary's destructor does not unload it.
  start();
}
