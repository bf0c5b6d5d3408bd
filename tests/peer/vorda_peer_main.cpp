// vorda-peer: runs the test peer on 127.0.0.1 until interrupted and prints
// where it listens. "--ca-file PATH" first writes the certificate of the
// peer's CA to PATH, for a client to trust (VORDA_CA=PATH).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "peer_cert.h"
#include "test_peer.h"

int main(int argc, char** argv) {
  std::string caFile;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--ca-file") == 0 && i + 1 < argc) {
      caFile = argv[++i];
    } else {
      fprintf(stderr, "usage: vorda-peer [--ca-file PATH]\n");
      return 2;
    }
  }
  if (!caFile.empty() && !WritePeerAuthorityPem(caFile)) {
    fprintf(stderr, "vorda-peer: could not write %s\n", caFile.c_str());
    return 1;
  }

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
