/*
 * Takes a non-blocking exclusive flock on a close-on-exec descriptor of the file, created if
 * missing; the lock lasts until the destructor closes it.
 */
#include "platform/base/program_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace base {

std::unique_ptr<ProgramLock> ProgramLock::acquire(const std::filesystem::path& file) {
  std::error_code ec;
  // A failure here is ignored; open then fails and acquire returns null.
  std::filesystem::create_directories(file.parent_path(), ec);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ProgramLock>(new ProgramLock(fd));
}

ProgramLock::~ProgramLock() { ::close(fd_); }

}  // namespace base
