// A first sign-in of a large account builds thousands of rows, items and
// strings on the GUI thread within a few hundred milliseconds, nearly all of
// it memory new to the process. For the sign-in the main heap grows at once
// by a region on huge pages (base/heap_region.h), and the allocator neither
// trims it nor serves large requests apart until the hold ends; the core's
// synchronisation thread grows its own heap the same way meanwhile.
#include "core/signin_heap.h"

#include <malloc.h>

#include <QTimer>
#include <cstddef>

#include "base/heap_region.h"

namespace {

constexpr size_t kRegion = size_t{128} << 20;
// The settings after the hold. Once set, the allocator no longer moves its
// thresholds by itself (up to the largest block freed, a window's or a
// picture's few megabytes); these are where it would stand after a picture:
// blocks of 4 MiB and more apart from the heap, its free top of 8 MiB and
// more given back.
constexpr int kMmapThresholdAfter = 4 << 20;
constexpr int kTrimThresholdAfter = 8 << 20;

bool g_held = false;  // GUI thread only

}  // namespace

void reserveSignInHeap(int holdMs) {
  if (!ThreadHeapGrows() || g_held) return;
  g_held = true;
  // The region comes from the heap itself and stays there once freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kRegion));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kRegion));
  GrowThreadHeap(kRegion);
  QTimer::singleShot(holdMs, [] { releaseSignInHeap(); });
}

void releaseSignInHeap() {
  if (!g_held) return;
  g_held = false;
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdAfter);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdAfter);
  malloc_trim(0);
}

bool signInHeapHeld() { return g_held; }

