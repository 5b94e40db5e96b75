#pragma once
// The embedded HTTP server (libsoup 3). It runs on a GLib main context of its own, on a serial
// dispatch queue, so uploads and downloads never touch the main thread; request bodies arrive in
// pieces and are handed to the request's connection as they come, never collected in memory.
//
// Every request passes two checks before its connection sees it: the Host header must name this
// machine (an IP literal, "localhost", the host name or the current mDNS name), so a page under a
// foreign DNS name that resolves here cannot read anything; and a POST must come from a page of this
// server (Origin, else Referer), so another site cannot make a visitor's browser upload or delete.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/http/connection.h"

namespace http {

inline constexpr const char* kServerErrorDomain = "TomeletHTTPServerErrorDomain";
enum ServerErrorCode { kServerErrorAddressInUse = 1, kServerErrorCannotListen = 2 };

struct ServerSettings {
  int port = 8080;  // 0: any free port (tests)
  bool loopbackOnly = false;  // listen on 127.0.0.1 only (tests), else on every address
  std::string bonjourType;  // announced over mDNS when not empty, e.g. "_http._tcp."
  std::string bonjourName;  // empty: the host name
  std::filesystem::path documentRoot;
  std::function<std::unique_ptr<Connection>()> connectionFactory;
};

class Server {
 public:
  static std::shared_ptr<Server> create(ServerSettings settings);
  // Stops the server when it still runs.
  ~Server();

  // Main thread. Listens and starts serving; false with an error when the port cannot be had (code
  // kServerErrorAddressInUse when another program holds it).
  bool start(base::Error* error = nullptr);
  // Main thread, returns at once: requests still receiving a body are aborted, waits on the main
  // thread are released, and the server's thread winds down by itself. A stopped server stays stopped.
  void stop();
  // Waits (off or on the main thread) until the server's thread has finished after stop(); false
  // when that takes longer than `seconds`.
  bool waitUntilStopped(double seconds);

  bool isRunning() const;
  // The port being listened on once started; the configured one before.
  int port() const;
  const ServerSettings& settings() const { return settings_; }

  struct Impl;

 private:
  explicit Server(ServerSettings settings);
  ServerSettings settings_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace http
