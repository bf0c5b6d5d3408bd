// A sign-in of a large account makes most of its memory new to the process
// within a few hundred milliseconds, and each new 4 KiB page costs a fault;
// where faults are dear (a virtual machine with page-table isolation) those
// were up to a third of a thread's work. A heap grown at once by a region the
// kernel backs with 2 MiB pages takes one fault per 2 MiB instead. Only the
// pages that get used take memory.
#include "base/heap_region.h"

#include <stdlib.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGrows = false;
#else
constexpr bool kGrows = true;
#endif

}  // namespace

void GrowThreadHeap(size_t bytes) {
  if (!kGrows) return;
  char* block = static_cast<char*>(malloc(bytes));
  if (!block) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  // Refused (no huge pages here): the heap is still grown at once.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  // Freed at the heap's top, the block becomes the room new blocks come from.
  free(block);
}

bool ThreadHeapGrows() { return kGrows; }
