// Transaction ids that tag requests and IM packets: two check characters
// followed by the seed, so a receiver can verify an id by recomputing them.
#pragma once

#include <string>

// The id for `seed`: the first two characters of Md5Hex(seed + transaction
// salt) followed by the seed. An empty seed is replaced by a fresh one made of
// random decimal numbers (32 characters in the usual case, so the id has 34).
// Equal non-empty seeds give equal ids. Safe to call from any thread.
std::string MakeTransID(const std::string& seed);
