// The sign-in's heap region: the main heap grows at once by it and the
// kernel may back it with huge pages, while the process's resident memory
// grows only by what is used; a second reservation adds nothing; when the
// hold ends (at once or by its timer) the region goes back to the system.
// Another thread (the core's synchronisation) grows its own heap the same
// way during the hold, and outside it gives the room straight back. The
// room's start, before its first 2 MiB boundary, is faulted in at once.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/heap_region.h"
#include "core/signin_heap.h"
#include "support/delivery_recorder.h"
#include "support/skip.h"

namespace {

// The program's code decides (its sanitizer builds reserve nothing), not
// this file's flags.
const bool kReserves = ThreadHeapGrows();
constexpr size_t kMiB = size_t{1} << 20;

size_t FreeInHeap() { return mallinfo2().fordblks; }
size_t Heap() { return mallinfo2().arena; }

// The process's resident memory.
size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// "THPeligible" of the mapping that holds address, from /proc/self/smaps.
int HugePageEligible(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return std::stoi(line.substr(12));
    }
  }
  return -1;
}

bool HugePagesOnRequest() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(mode, text);
  return text.find("[never]") == std::string::npos && !text.empty();
}

TEST(SignInHeap, AReservationGrowsTheHeapWithoutResidentMemoryAndGoesBack) {
  releaseSignInHeap();
  malloc_trim(0);
  const size_t heapBefore = Heap();
  const size_t freeBefore = FreeInHeap();
  const size_t residentBefore = ResidentBytes();

  reserveSignInHeap();
  EXPECT_EQ(signInHeapHeld(), kReserves);
  if (!kReserves) {
    EXPECT_EQ(Heap(), heapBefore);
    return;
  }
  EXPECT_GE(FreeInHeap(), freeBefore + 120 * kMiB) << "the region is not in the heap";
  EXPECT_LT(ResidentBytes(), residentBefore + 16 * kMiB) << "the untouched region takes memory";
  const size_t grown = Heap();
  reserveSignInHeap();
  EXPECT_EQ(Heap(), grown) << "a second reservation grew the heap again";

  // A large request is served from the region, which is on huge pages where
  // the system gives them.
  char* block = static_cast<char*>(malloc(8 * kMiB));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HugePageEligible(block + 4 * kMiB), HugePagesOnRequest() ? 1 : 0);
  EXPECT_GE(Heap(), grown) << "the request was served apart from the heap";
  free(block);

  releaseSignInHeap();
  EXPECT_FALSE(signInHeapHeld());
  EXPECT_LT(Heap(), heapBefore + 16 * kMiB) << "the region stayed after the hold";
}

TEST(SignInHeap, AnotherThreadGrowsItsOwnHeapOnlyDuringTheHold) {
  constexpr size_t kRoom = 40 * kMiB;
  releaseSignInHeap();
  malloc_trim(0);
  reserveSignInHeap();
  std::thread([&] {
    const size_t heapBefore = Heap();
    const size_t residentBefore = ResidentBytes();
    GrowThreadHeap(kRoom);
    if (!kReserves) {
      EXPECT_EQ(Heap(), heapBefore);
      return;
    }
    EXPECT_GE(Heap(), heapBefore + kRoom) << "the thread's heap did not grow";
    EXPECT_LT(ResidentBytes(), residentBefore + 16 * kMiB) << "the untouched room takes memory";
    const size_t grown = Heap();
    char* block = static_cast<char*>(malloc(8 * kMiB));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HugePageEligible(block + 4 * kMiB), HugePagesOnRequest() ? 1 : 0);
    EXPECT_EQ(Heap(), grown) << "the request was not served from the room";
    free(block);
  }).join();

  releaseSignInHeap();
  std::thread([&] {
    const size_t heapBefore = Heap();
    GrowThreadHeap(kRoom);
    EXPECT_LT(Heap(), heapBefore + kMiB) << "outside the hold the room stayed in the heap";
  }).join();
}

long ThreadFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Whether this kernel faults pages in on request (MADV_POPULATE_WRITE).
bool PopulatesOnRequest() {
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool populates = page != MAP_FAILED && madvise(page, 4096, 23) == 0;
  if (page != MAP_FAILED) munmap(page, 4096);
  return populates;
}

// The thread's next blocks come from the room's start, which stays on small
// pages: they take no faults of their own. Memory the hold's end gave back
// (and a new thread's heap) faults page by page otherwise.
// The sanitizer builds grow no room (their allocators keep heaps of their
// own): the case holds only where the program grows one.
#ifndef VORDA_NO_HEAP_ROOM
TEST(SignInHeap, TheFirstBlocksFromTheRoomTakeNoFaults) {
  ASSERT_TRUE(kReserves) << "this build grows no room";
  if (!PopulatesOnRequest()) SKIP_IN_HAND_RUN("this kernel does not fault pages in on request");
  releaseSignInHeap();
  reserveSignInHeap();
  std::thread([] {
    GrowThreadHeap(40 * kMiB);
    const long before = ThreadFaults();
    // The blocks fill the room's start only, up to its first 2 MiB boundary
    // (beyond it the pages are huge ones, or on a system without them fault
    // one by one).
    std::vector<char*> blocks{static_cast<char*>(malloc(16 * 1024))};
    const uintptr_t boundary = (reinterpret_cast<uintptr_t>(blocks[0]) + 2 * kMiB) & ~uintptr_t{2 * kMiB - 1};
    const size_t head = boundary - reinterpret_cast<uintptr_t>(blocks[0]);
    const size_t filled = std::min<size_t>(3 * kMiB / 4, head > 64 * 1024 ? head - 64 * 1024 : 0);
    while (blocks.size() * 16 * 1024 < filled) blocks.push_back(static_cast<char*>(malloc(16 * 1024)));
    for (char* block : blocks) memset(block, 1, 16 * 1024);
    EXPECT_LT(ThreadFaults() - before, 16) << blocks.size() << " new blocks of 16 KiB";
    for (char* block : blocks) free(block);
  }).join();
  releaseSignInHeap();
}
#endif

TEST(SignInHeap, TheHoldEndsByItself) {
  releaseSignInHeap();
  reserveSignInHeap(50);
  EXPECT_EQ(signInHeapHeld(), kReserves);
  EXPECT_TRUE(RunEventsUntil([] { return !signInHeapHeld(); }, std::chrono::seconds(30)));
}

}  // namespace
