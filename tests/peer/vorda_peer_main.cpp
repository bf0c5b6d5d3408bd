// vorda-peer: the demo service (demo_service.h) on 127.0.0.1 until
// interrupted, for trying the program by hand; it prints where each part
// listens. The state lives in a SQLite file in its data folder, so a restart
// keeps accounts' friendships and conversations.
//
// Options: "--state DIR" (default: the XDG data folder's "vorda-peer"),
// "--fresh" (starts the state over), "--cert PATH" (or "--ca-file PATH":
// writes the certificate of the peer's CA, for a client to trust with
// VORDA_CA=PATH), "--http-port", "--https-port", "--im-port",
// "--tracker-port", "--storage-port" (the defaults are fixed), "--large"
// (also the large account of demo_large.h, phone 13800139000).
//
// A QR code is confirmed only on demand: the line "scan PHONE" on the
// console (or one digit 1-5 for the demo accounts in order), or a GET of
// "/demo/scan?phone=PHONE" on the HTTP port (./scripts/run scan PHONE), which
// confirms the code shown now, or the first one shown within 30 s. A GET
// of "/demo/media?from=ACCOUNT&to=ACCOUNT" with the VD-IM-TOKEN of ACCOUNT's
// own sign-in has it send another (or a group) a picture, a voice message, a
// video, a file and a location; with "&kind=picture" (voice, video, file,
// location) only that one, and with "&kind=slowpicture" the picture from a
// copy that drips a byte a second.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "demo_service.h"
#include "peer_cert.h"

namespace {

// The folders of the path, made when missing; false when one cannot be.
bool MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

std::string DefaultStateFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/vorda-peer";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/vorda-peer";
}

int Usage() {
  std::fprintf(stderr,
               "usage: vorda-peer [--state DIR] [--fresh] [--cert PATH] [--http-port N] [--https-port N]\n"
               "                  [--im-port N] [--tracker-port N] [--storage-port N] [--large]\n");
  return 2;
}

// One console line: "scan PHONE", or a digit for a demo account.
void OnConsoleLine(TPeerDemo& demo, const std::string& line) {
  std::string phone;
  if (line.size() == 1 && line[0] >= '1' && line[0] <= '5') {
    phone = TPeerDemo::Accounts()[static_cast<size_t>(line[0] - '1')].phone;
  } else if (line.rfind("scan ", 0) == 0) {
    phone = line.substr(5);
  } else if (!line.empty()) {
    std::printf("Type \"scan PHONE\" or 1-5 to confirm the QR code shown as a demo account.\n");
    std::fflush(stdout);
    return;
  }
  if (phone.empty()) return;
  std::fputs(demo.Scan(phone).text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string certFile;
  std::string stateFolder = DefaultStateFolder();
  bool fresh = false;
  TPeerDemoOptions options;
  options.httpPort = 27080;
  options.httpsPort = 27443;
  options.imPort = 27090;
  options.trackerPort = 27022;
  options.storagePort = 27023;
  const std::map<std::string, int*> ports = {{"--http-port", &options.httpPort},
                                             {"--https-port", &options.httpsPort},
                                             {"--im-port", &options.imPort},
                                             {"--tracker-port", &options.trackerPort},
                                             {"--storage-port", &options.storagePort}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "--cert" || arg == "--ca-file") && hasValue) {
      certFile = argv[++i];
    } else if (arg == "--state" && hasValue) {
      stateFolder = argv[++i];
    } else if (arg == "--fresh") {
      fresh = true;
    } else if (arg == "--large") {
      options.largeAccount = true;
    } else if (ports.count(arg) && hasValue) {
      *ports.at(arg) = std::atoi(argv[++i]);
      if (*ports.at(arg) <= 0 || *ports.at(arg) > 65535) return Usage();
    } else {
      return Usage();
    }
  }
  if (!certFile.empty() && !WritePeerAuthorityPem(certFile)) {
    std::fprintf(stderr, "vorda-peer: could not write %s\n", certFile.c_str());
    return 1;
  }
  if (!MakeFolders(stateFolder)) {
    std::fprintf(stderr, "vorda-peer: could not make the state folder %s\n", stateFolder.c_str());
    return 1;
  }
  options.stateFile = stateFolder + "/state.db";
  if (fresh)
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((options.stateFile + suffix).c_str());

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // threads started below inherit the mask
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  // Buffers of 1 MiB and more (request bodies) go back to the system when
  // freed: with the allocator's moving threshold, twenty bodies of 5 MB
  // stayed resident after their requests ended.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  TPeerDemo demo;
  // A service that runs for days keeps no request once answered.
  demo.http.SetRecording(false);
  if (signals < 0 || !demo.Start(options)) {
    std::fprintf(stderr, "vorda-peer: could not start\n");
    return 1;
  }
  std::printf("http %d\nhttps %d\nim %d\ntracker %d\nstorage %d\nstate %s\n", demo.http.HttpPort(),
              demo.http.HttpsPort(), demo.im.Port(), demo.storage.TrackerPort(), demo.storage.StoragePort(),
              options.stateFile.c_str());
  std::fflush(stdout);

  // The console, when there is one, confirms QR codes.
  bool console = isatty(STDIN_FILENO) == 1;
  std::string line;
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {console ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        console = false;
        continue;
      }
      for (ssize_t k = 0; k < n; ++k) {
        if (buffer[k] != '\n') {
          line += buffer[k];
          continue;
        }
        OnConsoleLine(demo, line);
        line.clear();
      }
    }
  }
  demo.Stop();
  close(signals);
  return 0;
}
