#pragma once
// The baseline of the upload benchmark: the same HTTP library with nothing on top, on a thread of its
// own, writing each request body as it arrives to a new file in `folder` and answering 200. The files
// are left for the caller to remove.
#include <filesystem>
#include <memory>

class BareSink {
 public:
  explicit BareSink(std::filesystem::path folder);
  ~BareSink();
  int port() const { return port_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  int port_ = 0;
};
