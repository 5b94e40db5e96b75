#pragma once
// One program per home: an advisory lock on a file of the home, held for the life of the object and
// let go by the system when the program ends in any way. A second program on the same home cannot
// take it, whether or not the two can find each other on the desktop's bus.
#include <filesystem>
#include <memory>

namespace base {

class ProgramLock {
 public:
  // The lock on `file` (made when missing), or none when another program holds it or the file cannot
  // be opened.
  static std::unique_ptr<ProgramLock> acquire(const std::filesystem::path& file);
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

 private:
  explicit ProgramLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace base
