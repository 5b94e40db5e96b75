#pragma once
#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder under the build tree's scratch area, removed when the object goes away.
class TempDir {
 public:
  // Where the folder is made: the scratch area, or memory (/dev/shm, when the system has it) for tests
  // that make thousands of small durable writes and would otherwise wait on a shared disk.
  enum class Storage { Scratch, Memory };
  explicit TempDir(Storage storage = Storage::Scratch);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points AppPaths at a fresh home for the life of the object (TOMELET_HOME), restoring the old one after.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path documents() const;

 private:
  TempDir dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Files shipped beside the project (../shared/fixtures) and the project's own fixture sources.
std::filesystem::path sharedFixture(const std::string& name);
std::filesystem::path sourceFixture(const std::string& relative);

}  // namespace testing_support
