/*
 * Creates a uniquely named file in the given folder and buffers writes to it. The destructor
 * removes it unless closeAndHandOn succeeded; after that call file_ is null, so further writes
 * return false.
 */
#include "filelib/wpjfm_upload_staging.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/uuid.h"

std::unique_ptr<WPJFMUploadStaging> WPJFMUploadStaging::create(const std::filesystem::path& folder) {
  auto staging = std::unique_ptr<WPJFMUploadStaging>(new WPJFMUploadStaging);
  staging->path_ = folder / base::UUID().UUIDString();
  // O_EXCL makes creation fail rather than open an existing file of the same name.
  int fd = ::open(staging->path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  staging->file_ = ::fdopen(fd, "wb");
  if (!staging->file_) {
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(staging->path_, ec);
    return nullptr;
  }
  // Large writes: uploads arrive in small pieces, the disk prefers big ones.
  std::setvbuf(staging->file_, nullptr, _IOFBF, 1 << 20);
  return staging;
}

WPJFMUploadStaging::~WPJFMUploadStaging() {
  if (file_) std::fclose(file_);
  if (!handedOn_) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

bool WPJFMUploadStaging::write(std::string_view data) {
  if (failed_ || !file_) return false;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size()) failed_ = true;
  return !failed_;
}

bool WPJFMUploadStaging::closeAndHandOn() {
  bool ok = file_ && !failed_ && std::fflush(file_) == 0;
  if (file_ && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  // Only a clean flush and close sets handedOn_, so a failed part's file is still removed by the
  // destructor.
  handedOn_ = ok;
  return ok;
}
