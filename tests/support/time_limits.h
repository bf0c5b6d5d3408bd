// Real-time limits of tests that check how fast something stops. Sanitizer
// builds run several times slower, so their limits are scaled; the limit in
// the normal build is the one the behaviour promises.
#pragma once

#include <chrono>

// The sanitizer runtimes define these; the tests' own code is not always
// compiled with the sanitizer its program runs under, so ask at run time.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

inline int SanitizerSlowdown() { return __asan_init != nullptr || __tsan_init != nullptr ? 10 : 1; }

inline std::chrono::milliseconds PromptLimit(int ms) { return std::chrono::milliseconds(ms * SanitizerSlowdown()); }
