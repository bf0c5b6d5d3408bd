#include "base/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

#include "base/clock.h"

namespace {

std::vector<std::string> ReadInterfaces() {
  std::vector<std::string> external;
  std::vector<std::string> loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return external;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    auto* in = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    ((it->ifa_flags & IFF_LOOPBACK) ? loopback : external).push_back(text);
  }
  freeifaddrs(list);
  external.insert(external.end(), loopback.begin(), loopback.end());
  return external;
}

}  // namespace

std::vector<std::string> LocalIPv4Addresses() {
  static std::mutex mutex;
  static std::vector<std::string> cached;
  static int64_t readAt = 0;
  static bool valid = false;
  std::lock_guard<std::mutex> lock(mutex);
  int64_t now = GetClock().NowMs();
  if (!valid || now - readAt >= 1000 || now < readAt) {
    cached = ReadInterfaces();
    readAt = now;
    valid = true;
  }
  return cached;
}
