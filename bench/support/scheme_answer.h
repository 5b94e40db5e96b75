#pragma once
// What a web view's scheme handler answers for a URL, asked as a page's request would be: the
// prepared answers a bare web view serves in the web benchmarks.
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/bare_web_view.h"
#include "platform/web/url_scheme_task.h"
#include "platform/web/web_view.h"

namespace bench {

// None when the handler fails the request or does not answer it before it returns.
inline std::optional<gtk::BareAnswer> schemeAnswer(web::URLSchemeHandler& handler, web::WebView& view, const std::string& url) {
  auto parsed = base::URL::URLWithString(url);
  if (!parsed) return std::nullopt;
  gtk::BareAnswer answer;
  bool finished = false;
  auto task = std::make_shared<web::URLSchemeTask>(
      *parsed, web::URLSchemeTask::Sink{[&](const web::URLResponse& response) {
                                          answer.MIMEType = response.MIMEType;
                                          answer.charset = response.textEncodingName;
                                        },
                                        [&](const base::Data& data) { answer.bytes.append(data.begin(), data.end()); },
                                        [&] { finished = true; }, [](const base::Error&) {}});
  handler.startURLSchemeTask(view, task);
  if (!finished) return std::nullopt;
  return answer;
}

}  // namespace bench
