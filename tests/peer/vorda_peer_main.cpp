// vorda-peer: runs the test peer on 127.0.0.1 until interrupted and prints
// where it listens.
#include <signal.h>

#include <cstdio>

#include "test_peer.h"

int main() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // threads started below inherit the mask

  TestPeer peer;
  if (!peer.Start()) {
    fprintf(stderr, "vorda-peer: could not start\n");
    return 1;
  }
  printf("http %d\nhttps %d\n", peer.HttpPort(), peer.HttpsPort());
  fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  peer.Stop();
  return 0;
}
