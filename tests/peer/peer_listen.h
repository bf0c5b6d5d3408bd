// A listening TCP socket of the test peer: 127.0.0.1 only, on a free port or
// on one asked for.
#pragma once

// The listening socket (close-on-exec), or -1. A port above 0 is the one to
// listen on; otherwise a free one is chosen. port receives the port used.
int PeerListenLoopback(int backlog, int& port);
