#pragma once
// One request's conversation with the server. The server makes a connection object for every
// request (from the factory it was given, the way a connection class is instantiated) and asks it,
// on the server's own thread: whether the method is supported, whether a body is expected, then
// hands it the body piece by piece, and finally asks for the response.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/header_fields.h"
#include "platform/http/response.h"

namespace http {

struct Request {
  std::string method;
  // The path as the server hands it over: percent-decoded once, dot segments removed, no query.
  // Never decode it again.
  std::string path;
  HeaderFields headers;
  // The accumulated body (only what the default processBodyData keeps).
  std::string body;
  std::uint64_t bodyBytesReceived = 0;
  std::optional<std::uint64_t> contentLength;
  // The peer's IP address as text.
  std::string clientAddress;
};

class ServerState;

class Connection {
 public:
  // The default processBodyData keeps at most this much; a longer body is answered 413.
  static constexpr std::size_t kMaxAccumulatedBody = 64 * 1024;

  virtual ~Connection() = default;

  // GET and HEAD by default.
  virtual bool supportsMethod(std::string_view method, std::string_view path);
  // Whether the body is handed to processBodyData; otherwise it is read and dropped. None by default.
  virtual bool expectsRequestBody(std::string_view method, std::string_view path);
  // Before the first piece of an expected body; 0 when the size is not known in advance.
  virtual void prepareForBodyWithSize(std::uint64_t size);
  // Appends to request().body by default.
  virtual void processBodyData(std::string_view data);
  // After the whole body: 404 for an unknown path by default.
  virtual Response responseForMethod(std::string_view method, std::string_view path);
  // The body will never be complete: the client went away or the server is stopping. Called at most
  // once, instead of responseForMethod.
  virtual void requestDidAbort() {}

  Request& request() { return request_; }
  const Request& request() const { return request_; }
  const std::filesystem::path& documentRoot() const;
  bool accumulatedBodyTooLarge() const { return bodyTooLarge_; }

 protected:
  // Runs `task` on the main thread and waits for it. Returns false without waiting further when the
  // server stops first, so a stop from the main thread never waits on a request that waits on the
  // main thread. `task` may then still run later: it must own everything it touches.
  bool performOnMainThreadAndWait(std::function<void()> task);

 private:
  friend class Server;
  Request request_;
  std::shared_ptr<ServerState> server_;
  bool bodyTooLarge_ = false;
};

}  // namespace http
