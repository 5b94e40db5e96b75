/*
 * Serves only GET and HEAD, expects no request bodies and answers 404 unless a subclass responds.
 * Off the main thread, it hands work to the main run loop and waits on the server's condition
 * until that work finishes or the server stops.
 */
#include "platform/http/connection.h"

#include "platform/dispatch/run_loop.h"
#include "platform/http/server_state.h"

namespace http {

bool Connection::supportsMethod(std::string_view method, std::string_view) { return method == "GET" || method == "HEAD"; }

bool Connection::expectsRequestBody(std::string_view, std::string_view) { return false; }

void Connection::prepareForBodyWithSize(std::uint64_t) {}

void Connection::processBodyData(std::string_view data) {
  // Once the limit is passed the flag stays set and the body is emptied, so every later chunk is
  // dropped as well.
  if (bodyTooLarge_ || request_.body.size() + data.size() > kMaxAccumulatedBody) {
    bodyTooLarge_ = true;
    request_.body.clear();
    return;
  }
  request_.body.append(data);
}

Response Connection::responseForMethod(std::string_view, std::string_view) { return Response::status(404); }

const std::filesystem::path& Connection::documentRoot() const { return server_->documentRoot; }

bool Connection::performOnMainThreadAndWait(std::function<void()> task) {
  // On the main thread the task runs at once, because waiting there would block the run loop that
  // must run the posted task.
  if (dispatch::isMainThread()) {
    task();
    return true;
  }
  auto server = server_;
  struct Outcome {
    bool finished = false, ran = false;
  };
  auto outcome = std::make_shared<Outcome>();
  // The server and outcome are shared, so they outlive a caller that stopped waiting. A task
  // reached after stopping begins is skipped and reported as not run.
  dispatch::RunLoop::main().post([server, outcome, task = std::move(task)] {
    bool ran = !server->stopping;
    if (ran) task();
    base::MutexLock lock(server->mutex);
    *outcome = {true, ran};
    server->changed.notifyAll();
  });
  // The loop rechecks after each wake-up, since `changed` may be signalled for other reasons. If
  // the server stops first, the result is false.
  base::MutexLock lock(server->mutex);
  while (!outcome->finished && !server->stopping.load()) server->changed.wait(server->mutex);
  return outcome->ran;
}

}  // namespace http
