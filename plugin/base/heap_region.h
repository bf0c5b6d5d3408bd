// Room on huge pages for a burst of new memory on one thread (see the .cpp).
#pragma once

#include <cstddef>

// Grows the calling thread's heap at once by bytes and marks the room for
// 2 MiB pages where the system allows them; the room's start before its
// first 2 MiB boundary (at most 2 MiB) is faulted in at once. The room stays in the heap only
// while the allocator serves blocks of that size from its heap (its mapping
// threshold raised above them, as the program does for a sign-in);
// otherwise the block is mapped apart and goes straight back.
void GrowThreadHeap(size_t bytes);

// Whether this build grows heaps at all: not the sanitizer builds, whose
// allocator is their own.
bool ThreadHeapGrows();
