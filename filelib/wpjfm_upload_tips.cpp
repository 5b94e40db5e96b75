#include "filelib/wpjfm_upload_tips.h"

void WPJFMUploadTips::set(const std::string& clientAddress, std::string fragment) {
  base::MutexLock lock(mutex_);
  // A client that never comes back leaves its note behind; many such clients must not add up.
  if (tips_.size() >= kMaxClients && !tips_.contains(clientAddress)) tips_.erase(tips_.begin());
  tips_[clientAddress] = std::move(fragment);
}

std::string WPJFMUploadTips::take(const std::string& clientAddress) {
  base::MutexLock lock(mutex_);
  auto it = tips_.find(clientAddress);
  if (it == tips_.end()) return {};
  std::string fragment = std::move(it->second);
  tips_.erase(it);
  return fragment;
}
