// The library's random numbers: a generator per thread, seeded once from the
// system's entropy, so ids drawn within the same second never repeat by
// construction of the seed.
#pragma once

// A number in 0..32767, the range the digit texts of transaction ids and
// random digit strings are built from.
int RandomDraw();
