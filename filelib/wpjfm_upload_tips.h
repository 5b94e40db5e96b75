#pragma once
// The note about a refused or failed upload that the next listing page shows to the same client,
// once. Kept by client address, since a browser may ask for that page on a new connection. Any thread.
#include <map>
#include <string>

#include "platform/base/mutex.h"

class WPJFMUploadTips {
 public:
  void set(const std::string& clientAddress, std::string fragment);
  // The client's note, now forgotten; empty when there is none.
  std::string take(const std::string& clientAddress);

 private:
  static constexpr std::size_t kMaxClients = 256;
  base::Mutex mutex_;
  std::map<std::string, std::string> tips_ GUARDED_BY(mutex_);
};
