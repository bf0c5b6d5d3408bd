// Default answers of the test peer for every request the login's
// synchronisation and the push handlers make, so that a login against a
// peer with only some services set up meets no 404. Each path is registered
// only where nothing answers it yet, and a service set up later replaces it:
// a real route always wins. The answers are empty successes (nothing to
// synchronise) or, for lookups of one item, "not found".
#pragma once

#include "test_peer.h"

class TPeerDefaultReplies {
 public:
  explicit TPeerDefaultReplies(TestPeer& peer);
};
