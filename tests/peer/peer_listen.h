// A listening TCP socket of the test peer: 127.0.0.1 only, on a free port.
#pragma once

// The listening socket (close-on-exec), or -1; port receives the port chosen.
int PeerListenLoopback(int backlog, int& port);
