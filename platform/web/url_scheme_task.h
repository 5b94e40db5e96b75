#pragma once
// A request for a URL of a custom scheme, answered by the scheme's handler: a response, the bytes, and
// the finish, or a failure. Answers after the first finish or failure are ignored.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/base/value.h"

namespace web {

class WebView;

struct URLResponse {
  base::URL url;
  std::string MIMEType;
  std::int64_t expectedContentLength = -1;
  std::string textEncodingName;
};

class URLSchemeTask {
 public:
  // What the engine does with the answers as they come.
  struct Sink {
    std::function<void(const URLResponse&)> response;
    std::function<void(const base::Data&)> data;
    std::function<void()> finish;
    std::function<void(const base::Error&)> fail;
  };

  URLSchemeTask(base::URL url, Sink sink) : url_(std::move(url)), sink_(std::move(sink)) {}

  const base::URL& requestURL() const { return url_; }
  void didReceiveResponse(const URLResponse& response);
  void didReceiveData(const base::Data& data);
  void didFinish();
  void didFailWithError(const base::Error& error);
  bool isDone() const { return done_; }

 private:
  base::URL url_;
  Sink sink_;
  bool done_ = false;
};

// The failure of a request that no handler serves.
base::Error unsupportedURLError(const std::string& url);

class URLSchemeHandler {
 public:
  virtual ~URLSchemeHandler() = default;
  virtual void startURLSchemeTask(WebView&, const std::shared_ptr<URLSchemeTask>&) = 0;
  virtual void stopURLSchemeTask(WebView&, const std::shared_ptr<URLSchemeTask>&) {}
};

}  // namespace web
