// What clients send the demo service: each piece of the input goes to its
// datagram reader and, as a request, to its HTTP side. Properties: a text
// survives framing and unframing; an envelope that parses is written and
// parsed back to the same fields; the running service takes the piece as a
// datagram (raw and framed) and, sent as a request and half-closed, ends the
// connection within 5 s, and goes on serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "demo_service.h"
#include "im_server.h"
#include "support/fuzz_support.h"

namespace {

TPeerDemo& Service() {
  static TPeerDemo* demo = [] {
    auto* d = new TPeerDemo;
    TPeerDemoOptions options;
    options.showcase = false;
    FUZZ_CHECK(d->Start(options));
    return d;
  }();
  return *demo;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

void CheckEnvelope(const std::string& text) {
  PeerImEnvelope envelope;
  if (!envelope.Parse(text)) return;
  PeerImEnvelope back;
  FUZZ_CHECK(back.Parse(envelope.ToText()));
  FUZZ_CHECK(back.kind == envelope.kind && back.id == envelope.id && back.transid == envelope.transid &&
             back.from == envelope.from && back.to == envelope.to && back.method == envelope.method &&
             back.client == envelope.client && back.route == envelope.route &&
             back.recroute == envelope.recroute && back.contenttype == envelope.contenttype &&
             back.params == envelope.params && (back.kind == 1 || back.status == envelope.status));
}

// The server takes in both datagrams before the next input.
void SendDatagrams(TPeerDemo& demo, const std::string& bytes) {
  constexpr size_t kLargest = 60000;
  if (bytes.empty() || bytes.size() + 6 > kLargest) return;
  static const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = Loopback(demo.im.Port());
  const size_t before = demo.im.FromClientCount();
  for (const std::string& datagram : {bytes, PeerImFrame(bytes)})
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  FUZZ_CHECK(demo.im.WaitFor([&] { return demo.im.FromClientCount() >= before + 2; }, 5000));
}

void SendRequest(TPeerDemo& demo, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = Loopback(demo.http.HttpPort());
  FUZZ_CHECK(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0);
  // A service that refuses early may close before all is sent.
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool closed = false;
  char buffer[4096];
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) closed = recv(fd, buffer, sizeof buffer, 0) <= 0;
  }
  close(fd);
  FUZZ_CHECK(closed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPeerDemo& demo = Service();
  for (const std::string& piece : SplitPieces(data, size)) {
    std::string text;
    FUZZ_CHECK(PeerImUnframe(PeerImFrame(piece), &text) && text == piece);
    CheckEnvelope(piece);
    SendDatagrams(demo, piece);
    SendRequest(demo, piece);
  }
  return 0;
}
