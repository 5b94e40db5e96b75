/*
 * Passes a scheme handler's answers on to the engine's sink. Once a finish or a failure sets
 * done_, the task is closed and every later answer of any kind is dropped.
 */
#include "platform/web/url_scheme_task.h"

#include "platform/web/navigation.h"

namespace web {

void URLSchemeTask::didReceiveResponse(const URLResponse& response) {
  if (!done_ && sink_.response) sink_.response(response);
}

void URLSchemeTask::didReceiveData(const base::Data& data) {
  if (!done_ && sink_.data) sink_.data(data);
}

void URLSchemeTask::didFinish() {
  if (done_) return;
  done_ = true;
  if (sink_.finish) sink_.finish();
}

void URLSchemeTask::didFailWithError(const base::Error& error) {
  if (done_) return;
  done_ = true;
  if (sink_.fail) sink_.fail(error);
}

base::Error unsupportedURLError(const std::string& url) {
  // The failing URL travels in the user info under the platform's failing-URL key, next to a
  // readable description.
  return base::Error{kURLErrorDomain, -1002,
                     {{base::kLocalizedDescriptionKey, "unsupported URL"}, {kURLErrorFailingURLErrorKey, url}}};
}

}  // namespace web
