#pragma once
// Tells when files from other machines arrive in a sync set: inotify on the set folder and on every
// other machine's folder as it appears, calmed so that a burst of files gives one call, plus a poll of
// the listing, since network shares deliver no inotify events. The machine's own folder is not
// watched: its own writes are no news.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace cloud {

class FolderMonitor {
 public:
  // `changed` runs on a queue of the monitor's own.
  static std::shared_ptr<FolderMonitor> start(std::filesystem::path setFolder, std::string ownMachine,
                                              std::function<void()> changed, double quietSeconds, double pollSeconds);
  ~FolderMonitor();
  void stop();

 private:
  struct State;
  explicit FolderMonitor(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace cloud
