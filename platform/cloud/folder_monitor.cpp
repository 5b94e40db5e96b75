/*
 * Keeps a folder monitor's state on one serial queue, where inotify write events and a repeating
 * poll both lead to `changed`. Events restart a quiet timer, so a burst gives one call after
 * quietSeconds of stillness. The poll calls only when the listing of other machines' files differs
 * from the last one announced. Callbacks hold the state weakly and do nothing once it is gone,
 * stopped or the program is ending.
 */
#include "platform/cloud/folder_monitor.h"

#include <map>
#include <mutex>

#include "platform/cloud/set_folder.h"
#include "platform/dispatch/file_system_source.h"
#include "platform/dispatch/program_end.h"
#include "platform/dispatch/queue.h"

namespace cloud {

namespace fs = std::filesystem;

struct FolderMonitor::State : std::enable_shared_from_this<FolderMonitor::State> {
  fs::path setFolder;
  std::string ownMachine;
  std::function<void()> changed;
  double quietSeconds = 1, pollSeconds = 60;
  dispatch::Queue queue = dispatch::Queue::serial("tomelet.cloud.monitor");

  // Used on `queue` only.
  bool stopped = false;
  std::map<std::string, std::shared_ptr<dispatch::FileSystemSource>> sources;  // by folder
  dispatch::Cancellable quiet, poll;
  std::string listing;

  // Nothing is announced once the program ends: the announcement would start a pass then.
  bool active() const { return !stopped && !dispatch::programIsEnding(); }

  void watch(const fs::path& folder) {
    if (sources.count(folder.string())) return;
    auto source = dispatch::FileSystemSource::create(folder.string(), dispatch::FileSystemSource::Write, queue);
    if (!source) return;
    source->setEventHandler([weak = weak_from_this(), isSet = folder == setFolder](std::uint32_t) {
      if (auto self = weak.lock(); self && self->active()) {
        // A write in the set folder may be a new machine folder, so the machine folders are
        // rescanned before the change is scheduled.
        if (isSet) self->watchMachineFolders();
        self->scheduleChange();
      }
    });
    source->resume();
    sources[folder.string()] = source;
  }

  void watchMachineFolders() {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(setFolder, ec)) {
      std::string name = entry.path().filename().string();
      if (name != ownMachine && isMachineIdentifier(name) && entry.is_directory(ec)) watch(entry.path());
    }
  }

  // What other machines have put in the set: folders, names and sizes.
  std::string currentListing() const {
    std::string out;
    for (const MachineFolder& m : readSetFolder(setFolder)) {
      if (m.machine == ownMachine) continue;
      // The listing reads like "m1:a=10,b=3,;" for each other machine, so any change of a name or
      // a size makes it differ.
      out += m.machine + ":";
      for (const std::string& name : m.names) {
        std::error_code ec;
        out += name + "=" + std::to_string(fs::file_size(m.folder / name, ec)) + ",";
      }
      out += ";";
    }
    return out;
  }

  void scheduleChange() {
    // Cancelling the pending timer first is what merges a burst: each event pushes the call back
    // by quietSeconds.
    quiet.cancel();
    quiet = queue.after(quietSeconds, [weak = weak_from_this()] {
      if (auto self = weak.lock(); self && self->active()) {
        // Recording the listing here keeps the next poll from announcing the same files again.
        self->listing = self->currentListing();
        self->changed();
      }
    });
  }

  void schedulePoll() {
    poll = queue.after(pollSeconds, [weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self || !self->active()) return;
      self->watchMachineFolders();
      if (std::string now = self->currentListing(); now != self->listing) {
        self->listing = now;
        self->changed();
      }
      self->schedulePoll();
    });
  }
};

std::shared_ptr<FolderMonitor> FolderMonitor::start(fs::path setFolder, std::string ownMachine, std::function<void()> changed,
                                                    double quietSeconds, double pollSeconds) {
  auto state = std::make_shared<State>();
  state->setFolder = std::move(setFolder);
  state->ownMachine = std::move(ownMachine);
  state->changed = std::move(changed);
  state->quietSeconds = quietSeconds;
  state->pollSeconds = pollSeconds;
  // Its work reads the sync folder and announces through the shared notification centre: the
  // process does not end under it.
  dispatch::waitForQueueAtProgramEnd(state->queue);
  // Runs the setup on the queue and waits for it, so the first listing is the baseline and files
  // present before start are never announced.
  state->queue.sync([state] {
    state->listing = state->currentListing();
    state->watch(state->setFolder);
    state->watchMachineFolders();
    state->schedulePoll();
  });
  return std::shared_ptr<FolderMonitor>(new FolderMonitor(state));
}

FolderMonitor::~FolderMonitor() { stop(); }

void FolderMonitor::stop() {
  auto state = state_;
  // Teardown is queued, so stop returns before it runs. The stopped flag makes a second stop do
  // nothing, such as the destructor's after an explicit one.
  state->queue.async([state] {
    if (state->stopped) return;
    state->stopped = true;
    state->quiet.cancel();
    state->poll.cancel();
    for (auto& [folder, source] : state->sources) source->cancel();
    state->sources.clear();
  });
}

}  // namespace cloud
