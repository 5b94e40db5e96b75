#pragma once
// The staging file of one uploaded part: created empty beside Documents (so that the final move is a
// rename on the same file system), written as the part arrives, and removed unless it is handed on.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

class WPJFMUploadStaging {
 public:
  // A new empty file named by a fresh UUID in `folder`; none when it cannot be created.
  static std::unique_ptr<WPJFMUploadStaging> create(const std::filesystem::path& folder);
  // Removes the file unless it was handed on.
  ~WPJFMUploadStaging();
  WPJFMUploadStaging(const WPJFMUploadStaging&) = delete;
  WPJFMUploadStaging& operator=(const WPJFMUploadStaging&) = delete;

  // False once a write has failed (a full disk); later writes are dropped.
  bool write(std::string_view data);
  // Flushes and closes; false when anything written was lost. The file then belongs to the caller.
  bool closeAndHandOn();
  const std::filesystem::path& path() const { return path_; }

 private:
  WPJFMUploadStaging() = default;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool handedOn_ = false;
};
