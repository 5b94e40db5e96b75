#pragma once
// The machine's address on the local network, where a phone would take its Wi-Fi address: the
// first up, non-loopback IPv4 interface, wireless before wired, bridges and virtual interfaces skipped.
#include <optional>
#include <string>
#include <vector>

namespace http {

struct InterfaceAddress {
  std::string name;
  std::string address;  // dotted decimals
  bool up = false;
  bool loopback = false;
  bool wireless = false;
  bool bridge = false;
  bool isVirtual = false;  // made by software (container links, tunnels, bridges), not a device
};

// Every IPv4 address of the system's interfaces, in the order the system lists them.
std::vector<InterfaceAddress> systemInterfaceAddresses();

// The address by the rule above; a later entry of the same interface replaces an earlier one.
std::optional<std::string> preferredIPv4Address(const std::vector<InterfaceAddress>& addresses);

}  // namespace http
