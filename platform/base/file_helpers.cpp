#include "platform/base/file_helpers.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace base::files {

namespace fs = std::filesystem;

bool setExtendedAttribute(const fs::path& path, const std::string& name, const std::vector<std::uint8_t>& value) {
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::optional<std::vector<std::uint8_t>> extendedAttribute(const fs::path& path, const std::string& name) {
  ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> value(static_cast<size_t>(size));
  size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<size_t>(size));
  return value;
}

bool moveItemWithoutReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err != EXDEV && err != EINVAL && err != ENOSYS) {
    ec = std::error_code(err, std::generic_category());
    return false;
  }
  if (fs::exists(fs::symlink_status(to))) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return false;
  }
  fs::remove_all(from, ec);
  return !ec;
}

}  // namespace base::files
