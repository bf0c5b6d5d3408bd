// Room on huge pages for the allocations of a sign-in (see the .cpp).
#pragma once

constexpr int kSignInHeapHoldMs = 20000;

// Called on the GUI thread when a sign-in starts: the allocator's main heap
// gets a region of huge pages, kept for holdMs, after which the allocator
// settles on fixed thresholds and what is free goes back to the system. A
// second call while the region is held does nothing. Nothing in the
// sanitizer builds, whose allocator is their own.
void reserveSignInHeap(int holdMs = kSignInHeapHoldMs);
// Ends the hold at once (the timer's end, and the tests).
void releaseSignInHeap();

// Whether a region is held now.
bool signInHeapHeld();
