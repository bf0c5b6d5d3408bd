// A sign-in of a large account makes most of its memory new to the process
// within a few hundred milliseconds, and each new 4 KiB page costs a fault;
// where faults are dear (a virtual machine with page-table isolation) those
// were up to a third of a thread's work. A heap grown at once by a region the
// kernel backs with 2 MiB pages takes one fault per 2 MiB instead. Only the
// pages that get used take memory, but for the room's start: the part before
// its first 2 MiB boundary stays on 4 KiB pages and takes the thread's next
// blocks first, so it is faulted in at once (at most 2 MiB), which costs
// about a tenth of faulting its pages one by one.
#include "base/heap_region.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr uintptr_t kPage = 4096;
// Faults pages in without writing them (Linux 5.14); refused by older
// kernels, which leave the pages to fault one by one.
constexpr int kPopulateWrite = 23;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGrows = false;
#else
constexpr bool kGrows = true;
#endif

}  // namespace

void GrowThreadHeap(size_t bytes) {
  if (!kGrows) return;
  // A block mapped apart from the heap goes back at the free: its start is
  // not worth faulting in.
  const size_t apartBefore = mallinfo2().hblkhd;
  char* block = static_cast<char*>(malloc(bytes));
  if (!block) return;
  const bool inHeap = mallinfo2().hblkhd < apartBefore + bytes;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  // Refused (no huge pages here): the heap is still grown at once.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  const uintptr_t head = start & ~(kPage - 1);
  if (inHeap && first > head && first <= start + bytes)
    madvise(reinterpret_cast<void*>(head), first - head, kPopulateWrite);
  // Freed at the heap's top, the block becomes the room new blocks come from.
  free(block);
}

bool ThreadHeapGrows() { return kGrows; }
