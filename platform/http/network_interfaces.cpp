/*
 * Lists the IPv4 addresses of the system's interfaces, with flags read from the interface list and
 * from sysfs, and picks one address from such a list. The choice takes any list, so it does not
 * depend on the system call.
 */
#include "platform/http/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <filesystem>

namespace http {

namespace fs = std::filesystem;

std::vector<InterfaceAddress> systemInterfaceAddresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  // When getifaddrs fails the result is empty and there is nothing to free.
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text)) continue;
    InterfaceAddress address;
    address.name = entry->ifa_name;
    address.address = text;
    // Both flags must be set, so an interface that is up but not running is not counted as up.
    address.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
    address.loopback = entry->ifa_flags & IFF_LOOPBACK;
    std::error_code ec;
    const fs::path sys = fs::path("/sys/class/net") / address.name;
    // The error-code overload makes an unreadable or absent sysfs entry read as false instead of
    // throwing.
    address.wireless = fs::exists(sys / "wireless", ec) || fs::exists(sys / "phy80211", ec);
    address.bridge = fs::exists(sys / "bridge", ec);
    address.isVirtual = fs::exists(fs::path("/sys/devices/virtual/net") / address.name, ec);
    out.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return out;
}

std::optional<std::string> preferredIPv4Address(const std::vector<InterfaceAddress>& addresses) {
  std::vector<InterfaceAddress> byName;  // in order of first appearance, each with its last entry
  for (const InterfaceAddress& address : addresses) {
    // Keeps the first position of a name but the data of its last entry: for eth0, wlan0, eth0 the
    // later eth0 entry fills the first slot.
    auto same = std::find_if(byName.begin(), byName.end(), [&](const auto& a) { return a.name == address.name; });
    if (same == byName.end()) byName.push_back(address);
    else *same = address;
  }
  std::optional<std::string> wired;
  for (const InterfaceAddress& a : byName) {
    if (!a.up || a.loopback || a.bridge || a.isVirtual) continue;
    // A wireless address is taken at once, while a wired one is only remembered: up eth0 followed
    // by up wlan0 yields wlan0's address.
    if (a.wireless) return a.address;
    if (!wired) wired = a.address;
  }
  return wired;
}

}  // namespace http
