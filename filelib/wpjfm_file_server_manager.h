#pragma once
// Owns the one upload server: starts and stops it and tells the address to type into a browser.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/http/network_interfaces.h"
#include "platform/http/server.h"

class WPJFMFileServerManager {
 public:
  struct Options {
    int port = 8080;
    bool loopbackOnly = false;  // tests: listen on 127.0.0.1 only
    std::string bonjourType = "_http._tcp.";
    // Where the machine's addresses come from (tests give their own).
    std::function<std::vector<http::InterfaceAddress>()> interfaceAddresses = http::systemInterfaceAddresses;
  };

  static std::shared_ptr<WPJFMFileServerManager> sharedManager();
  static std::shared_ptr<WPJFMFileServerManager> create(Options options);

  // Starts the server when the machine has an address; false with an error otherwise: "No Wi-Fi
  // connection" (NSURLErrorDomain, -1) without an address, a readable sentence when the port is taken.
  bool startServer(base::Error* error = nullptr);
  // Stops the server and drops it; returns at once (see http::Server::stop).
  void stopServer();
  // The machine's address and the server's port ("192.168.1.5:8080"); none without an address.
  std::optional<std::string> deviceIP();
  // The server object with the fixed settings, made on first use.
  std::shared_ptr<http::Server> server();

 private:
  explicit WPJFMFileServerManager(Options options) : options_(std::move(options)) {}
  Options options_;
  std::shared_ptr<http::Server> server_;
  std::shared_ptr<http::Server> stopped_;  // the last one stopped, until its thread has wound down
};
