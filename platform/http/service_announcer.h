#pragma once
// Announces the server on the local network over mDNS (Avahi). The announcement is a courtesy: when
// the Avahi daemon is absent the server runs all the same and says so once; a name already taken
// on the network is replaced by Avahi's next alternative.
#include <memory>
#include <string>

namespace http {

class ServiceAnnouncer {
 public:
  // Starts announcing `name` (empty: the host name) of `type` ("_http._tcp.") on `port`. Never fails.
  static std::unique_ptr<ServiceAnnouncer> announce(const std::string& type, const std::string& name, int port);
  // Withdraws the announcement.
  ~ServiceAnnouncer();

  // The host name under which the machine answers on mDNS ("name.local", "name-2.local" after a
  // collision); "<host name>.local" until the daemon tells. Any thread.
  std::string hostName() const;

  struct State;

 private:
  ServiceAnnouncer() = default;
  std::unique_ptr<State> state_;
};

// The machine's host name as the system has it (gethostname), possibly with a domain.
std::string systemHostName();
// That name without its domain.
std::string localHostName();

}  // namespace http
