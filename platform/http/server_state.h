#pragma once
// What the server shares with its connections and with tasks it left on the main thread: fixed
// settings and the stop flag. Not for use outside the http module.
#include <atomic>
#include <filesystem>

#include "platform/base/mutex.h"

namespace http {

class ServerState {
 public:
  std::filesystem::path documentRoot;
  std::atomic<bool> stopping{false};
  // Waits on the main thread end when their task is done or the server stops.
  base::Mutex mutex;
  base::ConditionVariable changed;
};

}  // namespace http
