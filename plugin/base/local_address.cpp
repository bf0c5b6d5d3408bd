/*
 * Lists the host's addresses from one cached reading of the network interfaces. Both public
 * functions go through CachedInterfaces, which calls ReadInterfaces when the reading is too old
 * and hands out a copy made under its lock. A failed reading is cached like a good one, so the
 * lists then stay empty until the next refresh.
 */
#include "base/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <mutex>

#include "base/clock.h"

namespace {

struct TInterfaceAddresses {
  std::vector<std::string> v4;
  std::vector<std::string> v6;
};

// Zero groups are written out, so ::1 becomes seven groups of 0000 and then 0001.
std::string FullIPv6Text(const in6_addr& addr) {
  std::string text;
  for (int i = 0; i < 16; i += 2) {
    char group[8];
    std::snprintf(group, sizeof group, "%s%02x%02x", i ? ":" : "", addr.s6_addr[i], addr.s6_addr[i + 1]);
    text += group;
  }
  return text;
}

TInterfaceAddresses ReadInterfaces() {
  TInterfaceAddresses out;
  std::vector<std::string> loop4, loop6;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before its
    // family is read.
    if (!it->ifa_addr || !(it->ifa_flags & IFF_UP)) continue;
    bool loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    if (it->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      auto* in = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
      if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
      (loopback ? loop4 : out.v4).push_back(text);
    } else if (it->ifa_addr->sa_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(it->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
      (loopback ? loop6 : out.v6).push_back(FullIPv6Text(in6->sin6_addr));
    }
  }
  freeifaddrs(list);
  // Loopback addresses were collected apart so that they can follow the others wherever their
  // interface stood in the list.
  out.v4.insert(out.v4.end(), loop4.begin(), loop4.end());
  out.v6.insert(out.v6.end(), loop6.begin(), loop6.end());
  return out;
}

// The interface list, read again when it is a second old.
TInterfaceAddresses CachedInterfaces() {
  static std::mutex mutex;
  static TInterfaceAddresses cached;
  static int64_t readAt = 0;
  static bool valid = false;
  std::lock_guard<std::mutex> lock(mutex);
  int64_t now = GetClock().NowMs();
  // A clock that moved backwards also forces a reading; otherwise the old list would stay until
  // the clock caught up.
  if (!valid || now - readAt >= 1000 || now < readAt) {
    cached = ReadInterfaces();
    readAt = now;
    valid = true;
  }
  return cached;
}

}  // namespace

std::vector<std::string> LocalIPv4Addresses() { return CachedInterfaces().v4; }

std::vector<std::string> LocalIPv6Addresses() { return CachedInterfaces().v6; }
