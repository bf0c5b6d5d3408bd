// A first sign-in of a large account builds thousands of rows, items and
// strings on the GUI thread within a few hundred milliseconds, and nearly all
// of that memory is new to the process: each 4 KiB page of it costs a fault.
// Where faults are dear (a virtual machine with page-table isolation) they
// were about a third of the GUI thread's work from the code's last digit to
// the drawn conversation list. For the sign-in, the main heap grows at once
// by a region the kernel backs with 2 MiB pages, one fault each; the region
// stays part of the heap (the allocator neither trims it nor serves large
// requests apart) until the hold ends. Only pages that get used take memory.
#include "core/signin_heap.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <QTimer>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kRegion = size_t{128} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// The settings after the hold. Once set, the allocator no longer moves its
// thresholds by itself (up to the largest block freed, a window's or a
// picture's few megabytes); these are where it would stand after a picture:
// blocks of 4 MiB and more apart from the heap, its free top of 8 MiB and
// more given back.
constexpr int kMmapThresholdAfter = 4 << 20;
constexpr int kTrimThresholdAfter = 8 << 20;

// The sanitizer builds' allocator is their own: there nothing is reserved.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kReserves = false;
#else
constexpr bool kReserves = true;
#endif

bool g_held = false;  // GUI thread only

}  // namespace

void reserveSignInHeap(int holdMs) {
  if (!kReserves || g_held) return;
  g_held = true;
  // The region comes from the heap itself and stays there once freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kRegion));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kRegion));
  if (char* region = static_cast<char*>(malloc(kRegion))) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(region) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(region) + kRegion) & ~(kHugePage - 1);
    // Refused (no huge pages here): the heap is still grown at once.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    free(region);
  }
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

bool signInHeapReserves() { return kReserves; }
