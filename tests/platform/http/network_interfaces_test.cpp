/*
 * Checks how http::preferredIPv4Address picks one address from a list of interface addresses. A
 * wireless interface that is up wins over a wired one. A wireless interface that is down is passed
 * over. A list of only lo, docker0 and veth1, or an empty list, gives none. A later address of the
 * same interface name replaces the earlier one.
 */
#include <gtest/gtest.h>

#include "platform/http/network_interfaces.h"

TEST(NetworkInterfaces, WirelessBeforeWiredAndNoSoftwareLinks) {
  using A = http::InterfaceAddress;
  // name, address, up, loopback, wireless, bridge, virtual
  const A lo{"lo", "127.0.0.1", true, true, false, false, true};
  const A eth{"eth0", "10.0.0.2", true, false, false, false, false};
  const A wlan{"wlp2s0", "192.168.1.7", true, false, true, false, false};
  const A wlanDown{"wlan1", "192.168.9.9", false, false, true, false, false};
  const A docker{"docker0", "172.17.0.1", true, false, false, true, true};
  const A veth{"veth1", "172.18.0.1", true, false, false, false, true};
  struct Case {
    std::vector<A> addresses;
    std::optional<std::string> expected;
  };
  // The case's address count is printed to tell the cases apart when one fails.
  for (const Case& c : std::vector<Case>{
           {{lo, eth, wlan}, "192.168.1.7"},
           {{lo, docker, veth, eth}, "10.0.0.2"},
           {{lo, wlanDown, eth}, "10.0.0.2"},
           {{lo, docker, veth}, std::nullopt},
           {{}, std::nullopt},
           // A later address of the same interface replaces the earlier one.
           {{eth, A{"eth0", "10.0.0.3", true, false, false, false, false}}, "10.0.0.3"},
       })
    EXPECT_EQ(http::preferredIPv4Address(c.addresses), c.expected) << c.addresses.size();
}
