/*
 * Draws from a generator per thread, so callers need no lock.
 */
#include "base/random.h"

#include <random>

int RandomDraw() {
  thread_local std::mt19937 generator{std::random_device{}()};
  thread_local std::uniform_int_distribution<int> range(0, 32767);
  return range(generator);
}
