// Real-time limits of tests that check how fast something stops. Sanitizer
// builds run several times slower, so their limits are scaled; the limit in
// the normal build is the one the behaviour promises.
#pragma once

#include <chrono>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 10;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

inline std::chrono::milliseconds PromptLimit(int ms) { return std::chrono::milliseconds(ms * kSanitizerSlowdown); }
