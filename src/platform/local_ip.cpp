/*
 * Picks an IPv4 address for this machine by walking the interface list from getifaddrs, falling
 * back to loopback.
 */
#include "platform/local_ip.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace nobaru::platform {

std::string LocalIP() {
  ifaddrs* list = nullptr;
  // A failed getifaddrs leaves nothing to free, so the fallback is returned at once.
  if (getifaddrs(&list) != 0) return "127.0.0.1";
  std::string found;
  // The loop stops at the first match, so the order getifaddrs lists interfaces decides which
  // address wins.
  for (ifaddrs* it = list; it && found.empty(); it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
    char buf[INET_ADDRSTRLEN];
    const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) found = buf;
  }
  // Freed on every path that obtained a list, including when nothing matched.
  freeifaddrs(list);
  return found.empty() ? "127.0.0.1" : found;
}

}  // namespace nobaru::platform
