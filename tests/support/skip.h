// Skips a test that cannot run on this machine (a missing system service) in
// a hand run only. Under VORDA_NO_SKIPS (scripts/test sets it) the skip is a
// failure: the run that must hold every test never drops one quietly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define SKIP_IN_HAND_RUN(reason)                                                 \
  do {                                                                           \
    if (std::getenv("VORDA_NO_SKIPS")) FAIL() << (reason) << " (VORDA_NO_SKIPS: a skip fails)"; \
    GTEST_SKIP() << (reason);                                                    \
  } while (0)
