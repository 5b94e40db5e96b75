#include "engine/book_vet.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "engine/chm_document.h"
#include "platform/base/app_paths.h"
#include "platform/base/child_process.h"
#include "platform/base/file_helpers.h"
#include "platform/base/uuid.h"
#include "platform/base/value.h"
#include "platform/dispatch/operation.h"
#include "platform/dispatch/queue.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses of the vet program.
constexpr int kVetNotABook = 2;
constexpr int kVetOutOfMemory = 3;

// Bumped whenever the engine starts refusing or reading books differently, so that verdicts kept by
// an earlier engine are not trusted.
constexpr const char* kVerdictFolderName = "BookVerdicts-1";

const std::pair<CHMBookVerdict::Kind, const char*> kKindNames[] = {
    {CHMBookVerdict::Kind::Readable, "readable"},       {CHMBookVerdict::Kind::NotABook, "notABook"},
    {CHMBookVerdict::Kind::Crashed, "crashed"},         {CHMBookVerdict::Kind::OutOfMemory, "outOfMemory"},
    {CHMBookVerdict::Kind::OutOfTime, "outOfTime"},
};

// The file's identity: a verdict holds for these exact bytes only.
std::optional<std::string> identityKey(const base::URL& fileURL) {
  struct stat info;
  if (!fileURL.isFileURL() || ::stat(fileURL.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ostringstream key;
  key << info.st_dev << '-' << info.st_ino << '-' << info.st_size << '-' << info.st_mtim.tv_sec << '.'
      << info.st_mtim.tv_nsec;
  return key.str();
}

std::optional<std::string> stringFor(const base::Dictionary& dictionary, const char* key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->second.string()) return std::nullopt;
  return *found->second.string();
}

CHMBookVerdict verdictFromChild(const base::ChildProcessResult& result) {
  using Ending = base::ChildProcessResult::Ending;
  CHMBookVerdict verdict;
  verdict.cpuSeconds = result.cpuSeconds;
  verdict.maxResidentBytes = result.maxResidentBytes;
  switch (result.ending) {
    case Ending::NotStarted: verdict.kind = CHMBookVerdict::Kind::Unvetted; break;
    case Ending::TimedOut: verdict.kind = CHMBookVerdict::Kind::OutOfTime; break;
    case Ending::Signalled:
      verdict.kind = result.signal == SIGXCPU ? CHMBookVerdict::Kind::OutOfTime : CHMBookVerdict::Kind::Crashed;
      break;
    case Ending::Exited:
      if (result.exitCode == kVetNotABook) {
        verdict.kind = CHMBookVerdict::Kind::NotABook;
      } else if (result.exitCode == kVetOutOfMemory) {
        verdict.kind = CHMBookVerdict::Kind::OutOfMemory;
      } else {
        // The answer is the last line; the first page's report comes before it.
        std::string_view last(result.output);
        while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.remove_suffix(1);
        if (auto newline = last.rfind('\n'); newline != std::string_view::npos) last.remove_prefix(newline + 1);
        auto answer = result.exitCode == 0 ? base::Value::fromJSON(last) : std::nullopt;
        verdict.kind = CHMBookVerdict::Kind::Crashed;
        if (answer && answer->dictionary()) {
          verdict.kind = CHMBookVerdict::Kind::Readable;
          verdict.title = stringFor(*answer->dictionary(), "title");
          verdict.uniqueID = stringFor(*answer->dictionary(), "uid");
        }
      }
      break;
  }
  return verdict;
}

fs::path verdictFile(const fs::path& folder, const std::string& key) { return folder / (key + ".json"); }

CHMBookVerdict verdictOf(CHMBookVerdict::Kind kind) {
  CHMBookVerdict verdict;
  verdict.kind = kind;
  return verdict;
}

// What the child told of the first page: the object paths it read. None for any other line.
std::optional<std::vector<std::string>> firstPageReport(std::string_view line) {
  auto value = base::Value::fromJSON(line);
  if (!value || !value->dictionary()) return std::nullopt;
  auto first = value->dictionary()->find("first");
  if (first == value->dictionary()->end() || !first->second.array()) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& path : *first->second.array())
    if (path.string()) paths.push_back(*path.string());
  return paths;
}

// Lets a book opened before its verdict read what the vet passed, and holds every other read until
// the verdict is in. Settled from the vet's own thread, so a read waiting on the main thread wakes.
class VetReadGate : public CHMReadGate {
 public:
  explicit VetReadGate(const std::vector<std::string>& passed) {
    for (const auto& path : passed) passed_.insert(normalized(path));
  }

  bool isOpenForPath(std::string_view path) const override {
    base::MutexLock lock(mutex_);
    return readable_.has_value() || passed_.count(normalized(path)) > 0;
  }

  bool waitForPath(std::string_view path) override {
    base::MutexLock lock(mutex_);
    if (!readable_ && passed_.count(normalized(path))) return true;
    while (!readable_) settled_.wait(mutex_);
    return *readable_;
  }

  void whenSettled(std::function<void()> then) override {
    {
      base::MutexLock lock(mutex_);
      if (!readable_) {
        waiting_.push_back(std::move(then));
        return;
      }
    }
    dispatch::Queue::main().async(std::move(then));
  }

  void settle(bool readable) {
    std::vector<std::function<void()>> waiting;
    {
      base::MutexLock lock(mutex_);
      readable_ = readable;
      waiting = std::move(waiting_);
    }
    settled_.notifyAll();
    for (auto& then : waiting) dispatch::Queue::main().async(std::move(then));
  }

 private:
  // Paths as the web view and the engine ask for them: decoded, without a fragment.
  static std::string normalized(std::string_view path) {
    std::string trimmed = wpj_pathByTrimmingFragment(path);
    return base::percentDecode(trimmed).value_or(trimmed);
  }

  std::set<std::string> passed_;  // fixed once made
  mutable base::Mutex mutex_;
  base::ConditionVariable settled_;
  std::optional<bool> readable_ GUARDED_BY(mutex_);
  std::vector<std::function<void()>> waiting_ GUARDED_BY(mutex_);
};

}  // namespace

struct CHMBookVetter::Vet {
  enum class State { Queued, Running, Done };
  std::string key;
  base::URL fileURL = base::URL::fileURLWithPath("/");
  CHMStartPlace start;  // where a reader waiting for this vet starts; read when the vet starts
  State state = State::Queued;
  // What the child passed for the first page, once it has told.
  std::optional<std::vector<std::string>> passedFirst;
  CHMBookVerdict verdict;
  std::vector<std::function<void(const CHMBookVerdict&)>> completions;
  // Gates of books opened before the verdict, settled on the vet's thread.
  std::vector<std::shared_ptr<VetReadGate>> gates;
  base::ConditionVariable done;  // also told when the first page has passed
};

CHMBookVetter& CHMBookVetter::shared() {
  // Never destroyed: vets may still be under way on background threads when the program exits.
  static CHMBookVetter* vetter = new CHMBookVetter(Configuration{});
  return *vetter;
}

CHMBookVetter::CHMBookVetter(Configuration configuration) : configuration_(std::move(configuration)) {
  if (configuration_.program.empty()) configuration_.program = defaultProgram();
  if (configuration_.cacheFolder.empty()) configuration_.cacheFolder = base::AppPaths::caches() / kVerdictFolderName;
  if (configuration_.scratchFolder.empty()) configuration_.scratchFolder = base::AppPaths::temporary();
  if (configuration_.concurrentVets <= 0)
    configuration_.concurrentVets = std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 1, 4);
  std::error_code ec;
  fs::create_directories(configuration_.cacheFolder, ec);
  pool_ = dispatch::OperationQueue::create("CHMBookVetter");
  pool_->setMaxConcurrentOperationCount(configuration_.concurrentVets);
  urgent_ = dispatch::OperationQueue::create("CHMBookVetter.reading");
}

CHMBookVetter::~CHMBookVetter() {
  pool_->cancelAllOperations();
  pool_->waitUntilAllOperationsAreFinished();
  urgent_->waitUntilAllOperationsAreFinished();
}

std::string CHMBookVetter::defaultProgram() {
  if (const char* program = std::getenv("TOMELET_VET_PROGRAM"); program && *program) return program;
  std::error_code ec;
  fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  return (executable.parent_path() / "tomelet-vet").string();
}

std::optional<CHMBookVerdict> CHMBookVetter::cachedVerdictForFileURL(const base::URL& fileURL) const {
  auto key = identityKey(fileURL);
  if (!key) return std::nullopt;
  auto text = base::files::readWholeTextFile(verdictFile(configuration_.cacheFolder, *key), base::files::kSmallFileLimit);
  auto value = text ? base::Value::fromJSON(*text) : std::nullopt;
  if (!value || !value->dictionary()) return std::nullopt;
  auto name = stringFor(*value->dictionary(), "verdict");
  for (const auto& [kind, kindName] : kKindNames) {
    if (name != kindName) continue;
    CHMBookVerdict verdict;
    verdict.kind = kind;
    verdict.title = stringFor(*value->dictionary(), "title");
    verdict.uniqueID = stringFor(*value->dictionary(), "uid");
    return verdict;
  }
  return std::nullopt;
}

void CHMBookVetter::keep(const std::string& key, const CHMBookVerdict& verdict) const {
  auto name = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                           [&](const auto& entry) { return entry.first == verdict.kind; });
  if (name == std::end(kKindNames)) return;  // an unvetted file is vetted again next time
  base::Dictionary dictionary{{"verdict", name->second}};
  if (verdict.title) dictionary["title"] = *verdict.title;
  if (verdict.uniqueID) dictionary["uid"] = *verdict.uniqueID;
  base::files::writeFileAtomically(verdictFile(configuration_.cacheFolder, key), base::Value(std::move(dictionary)).toJSON());
}

CHMBookVerdict CHMBookVetter::vetInChild(const base::URL& fileURL, const CHMStartPlace& start,
                                         const std::function<void(std::vector<std::string>)>& passedFirst) {
  // Each vet unpacks MHT pages into a home of its own, removed afterwards.
  fs::path home = configuration_.scratchFolder / ("vet-" + base::UUID().UUIDString());
  std::error_code ec;
  fs::create_directories(home, ec);
  const CHMBookVetLimits& limits = configuration_.limits;
  base::ChildProcessOptions options;
  options.arguments = {"--memory", std::to_string(limits.memoryBytes), "--cpu",
                       std::to_string(static_cast<long>(std::ceil(limits.cpuSeconds)))};
  if (!configuration_.testHook.empty()) options.arguments.insert(options.arguments.end(), {"--test-hook", configuration_.testHook});
  if (start.pagePath) options.arguments.insert(options.arguments.end(), {"--start-page", *start.pagePath});
  if (start.pageIndex >= 0) options.arguments.insert(options.arguments.end(), {"--start-index", std::to_string(start.pageIndex)});
  options.maxOutputBytes = 4 << 20;  // the first page's report lists up to a thousand paths
  options.onOutputLine = [&passedFirst](std::string_view line) {
    if (auto passed = firstPageReport(line)) passedFirst(std::move(*passed));
  };
  options.arguments.insert(options.arguments.end(), {"--", fileURL.path()});
  // Two malloc arenas keep the address space that threads reserve well inside the limit; a
  // sanitizer build caps resident memory instead and reports no leaks of the libraries.
  std::string sanitizerOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") + std::string(":") : "";
  sanitizerOptions += "detect_leaks=0:hard_rss_limit_mb=" + std::to_string(limits.memoryBytes >> 20);
  options.environment = {{"TOMELET_HOME", home.string()}, {"MALLOC_ARENA_MAX", "2"}, {"ASAN_OPTIONS", sanitizerOptions}};
  options.wallSeconds = limits.wallSeconds;
  CHMBookVerdict verdict = verdictFromChild(base::runChildProcess(configuration_.program, options));
  fs::remove_all(home, ec);
  return verdict;
}

// Records a vet of the file as under way (run by this caller) or queued; the caller holds the lock.
std::shared_ptr<CHMBookVetter::Vet> CHMBookVetter::claim(const std::string& key, const base::URL& fileURL,
                                                         bool runHere) {
  auto vet = std::make_shared<Vet>();
  vet->key = key;
  vet->fileURL = fileURL;
  vet->state = runHere ? Vet::State::Running : Vet::State::Queued;
  vets_[key] = vet;
  return vet;
}

void CHMBookVetter::run(const std::shared_ptr<Vet>& vet) {
  CHMStartPlace start;
  {
    base::MutexLock lock(mutex_);
    start = vet->start;
  }
  CHMBookVerdict verdict = vetInChild(vet->fileURL, start, [this, &vet](std::vector<std::string> passed) {
    {
      base::MutexLock lock(mutex_);
      vet->passedFirst = std::move(passed);
    }
    vet->done.notifyAll();
  });
  keep(vet->key, verdict);  // kept before it is published, so no later caller vets again
  std::vector<std::function<void(const CHMBookVerdict&)>> completions;
  std::vector<std::shared_ptr<VetReadGate>> gates;
  {
    base::MutexLock lock(mutex_);
    vet->verdict = verdict;
    vet->state = Vet::State::Done;
    completions = std::move(vet->completions);
    gates = std::move(vet->gates);
    if (auto it = vets_.find(vet->key); it != vets_.end() && it->second == vet) vets_.erase(it);
  }
  vet->done.notifyAll();
  for (auto& gate : gates) gate->settle(verdict.readable());
  for (auto& completion : completions)
    dispatch::Queue::main().async([completion = std::move(completion), verdict] { completion(verdict); });
}

CHMBookVerdict CHMBookVetter::verdictForFileURL(const base::URL& fileURL) {
  auto key = identityKey(fileURL);
  if (!key) return verdictOf(CHMBookVerdict::Kind::NotABook);
  if (auto kept = cachedVerdictForFileURL(fileURL)) return *kept;
  base::MutexLock lock(mutex_);
  auto found = vets_.find(*key);
  if (found == vets_.end()) {
    // A vet may have ended between the look at the cache and the lock.
    if (auto kept = cachedVerdictForFileURL(fileURL)) return *kept;
    auto vet = claim(*key, fileURL, true);
    lock.unlock();
    run(vet);
    return vet->verdict;
  }
  auto vet = found->second;
  if (vet->state == Vet::State::Queued) {
    vet->state = Vet::State::Running;  // the queued operation finds it taken and does nothing
    lock.unlock();
    run(vet);
    return vet->verdict;
  }
  while (vet->state != Vet::State::Done) vet->done.wait(mutex_);
  return vet->verdict;
}

void CHMBookVetter::vetFileURL(const base::URL& fileURL, std::function<void(const CHMBookVerdict&)> completion) {
  auto answer = [&](CHMBookVerdict verdict) {
    dispatch::Queue::main().async([completion = std::move(completion), verdict] { completion(verdict); });
  };
  auto key = identityKey(fileURL);
  if (!key) return answer(verdictOf(CHMBookVerdict::Kind::NotABook));
  if (auto kept = cachedVerdictForFileURL(fileURL)) return answer(*kept);
  base::MutexLock lock(mutex_);
  if (auto found = vets_.find(*key); found != vets_.end()) {
    found->second->completions.push_back(std::move(completion));
    return;
  }
  auto vet = claim(*key, fileURL, false);
  vet->completions.push_back(std::move(completion));
  pool_->addOperationWithBlock([this, vet] {
    {
      base::MutexLock lock(mutex_);
      if (vet->state != Vet::State::Queued) return;
      vet->state = Vet::State::Running;
    }
    run(vet);
  });
}

std::shared_ptr<CHMDocument> CHMBookVetter::openDocument(const base::URL& fileURL) {
  if (!verdictForFileURL(fileURL).readable()) return nullptr;
  return CHMDocument::initWithFileURL(fileURL);
}

std::shared_ptr<CHMDocument> CHMBookVetter::openDocumentForReading(const base::URL& fileURL, const CHMStartPlace& start,
                                                                   std::function<void()> whenUnreadable) {
  auto key = identityKey(fileURL);
  if (!key) return nullptr;
  auto openIfReadable = [&](const CHMBookVerdict& verdict) {
    return verdict.readable() ? CHMDocument::initWithFileURL(fileURL) : nullptr;
  };
  if (auto kept = cachedVerdictForFileURL(fileURL)) return openIfReadable(*kept);

  base::MutexLock lock(mutex_);
  std::shared_ptr<Vet> vet;
  bool startHere = false;
  if (auto found = vets_.find(*key); found != vets_.end()) {
    vet = found->second;
    if (vet->state == Vet::State::Queued) {
      vet->state = Vet::State::Running;  // the queued operation finds it taken and does nothing
      startHere = true;
    }
  } else {
    if (auto kept = cachedVerdictForFileURL(fileURL)) {
      lock.unlock();
      return openIfReadable(*kept);
    }
    vet = claim(*key, fileURL, true);
    startHere = true;
  }
  if (startHere) {
    // This reader's start place is vetted first; a vet already running walks its own first pages
    // (what it did not pass waits for its verdict).
    vet->start = start;
    urgent_->addOperationWithBlock([this, vet] { run(vet); });
  }
  while (vet->state != Vet::State::Done && !vet->passedFirst) vet->done.wait(mutex_);
  if (vet->state == Vet::State::Done) {
    CHMBookVerdict verdict = vet->verdict;
    lock.unlock();
    return openIfReadable(verdict);
  }
  // The container, its directory and contents were passed: opening reads nothing else.
  auto gate = std::make_shared<VetReadGate>(*vet->passedFirst);
  vet->gates.push_back(gate);
  if (whenUnreadable) {
    vet->completions.push_back([whenUnreadable = std::move(whenUnreadable)](const CHMBookVerdict& verdict) {
      if (!verdict.readable()) whenUnreadable();
    });
  }
  lock.unlock();
  auto document = CHMDocument::initWithFileURL(fileURL);
  if (document) document->setReadGate(gate);
  return document;
}

std::shared_ptr<CHMDocument> CHMOpenVettedDocument(const base::URL& fileURL) {
  return CHMBookVetter::shared().openDocument(fileURL);
}
