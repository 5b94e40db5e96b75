#pragma once
// The second line of defence around chmlib and libepub. Before the program first opens a book in
// its own process, a helper program (tomelet-vet) opens it and walks everything the reading screen
// and search will touch (engine/book_walk.h), under limits on memory, CPU and wall-clock time. A book
// whose vet crashes, runs out of memory or out of time is unreadable and is never opened here.
//
// A book being opened for reading need not wait for its whole vet: the vet walks what the first page
// needs first and tells so, and the book opens then, reading only what was passed until the verdict
// on the rest is in (engine/read_gate.h).
//
// Verdicts, with the title and identifier the library needs, are kept in Caches under the file's
// identity (device, inode, size, modification time), so a book is vetted again only when it changes.
// Vets run a few at a time on background threads; a caller that needs one verdict now waits for that
// one vet only, never behind the queue.
//
// The vet program is found in $TOMELET_VET_PROGRAM when set (the tests point it at the built one),
// else beside the running executable.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/book_walk.h"
#include "platform/base/mutex.h"
#include "platform/base/url.h"

class CHMDocument;
namespace dispatch {
class OperationQueue;
}

struct CHMBookVerdict {
  enum class Kind {
    Readable,
    NotABook,     // the engine refuses it (or the file is gone)
    Crashed,
    OutOfMemory,
    OutOfTime,
    Unvetted,     // no vet could run (the vet program is missing); never kept
  };
  Kind kind = Kind::Unvetted;
  std::optional<std::string> title, uniqueID;
  // What the vet that gave this verdict used; zero for a kept verdict.
  double cpuSeconds = 0;
  std::uint64_t maxResidentBytes = 0;

  bool readable() const { return kind == Kind::Readable; }
};

struct CHMBookVetLimits {
  // Address space of the vet process. Sanitizer builds, whose allocators reserve terabytes of
  // address space, cap their resident memory at the same figure instead.
  std::uint64_t memoryBytes = 1ull << 30;
  double cpuSeconds = 60;
  double wallSeconds = 120;
};

class CHMBookVetter {
 public:
  struct Configuration {
    std::string program;                  // empty: the default vet program
    std::filesystem::path cacheFolder;    // empty: Caches/BookVerdicts
    std::filesystem::path scratchFolder;  // where vets unpack MHT pages; empty: the temporary folder
    CHMBookVetLimits limits;
    int concurrentVets = 0;  // 0: half the processors, between 1 and 4
    // Makes every vetted reader misbehave after opening its book: "crash", "loop", "sleep" or
    // "allocate". For tests only.
    std::string testHook;
  };

  // The process-wide vetter, with the default configuration.
  static CHMBookVetter& shared();
  explicit CHMBookVetter(Configuration configuration);
  ~CHMBookVetter();
  CHMBookVetter(const CHMBookVetter&) = delete;
  CHMBookVetter& operator=(const CHMBookVetter&) = delete;

  // The verdict on a file, vetting it now when none is kept: the calling thread waits for this one
  // vet (a vet of the same file already under way is waited for, one still queued is run here).
  CHMBookVerdict verdictForFileURL(const base::URL& fileURL);
  // The kept verdict on the file as it is now; none when it has not been vetted.
  std::optional<CHMBookVerdict> cachedVerdictForFileURL(const base::URL& fileURL) const;
  // Vets the file in the pool (unless a verdict is kept) and calls `completion` on the main queue.
  void vetFileURL(const base::URL& fileURL, std::function<void(const CHMBookVerdict&)> completion);

  // Opens the book only when its verdict says it is readable, vetting it first when needed.
  std::shared_ptr<CHMDocument> openDocument(const base::URL& fileURL);
  // Opens the book to read from `start` as soon as the vet has passed what that first page needs,
  // blocking the calling thread until then; the rest of the book is vetted meanwhile. Until its verdict
  // is in, the document reads what was passed and holds any other read (engine/read_gate.h). None when
  // the book is unreadable. Should the rest turn out unreadable, `whenUnreadable` runs on the main
  // queue (the document then reads nothing more).
  std::shared_ptr<CHMDocument> openDocumentForReading(const base::URL& fileURL, const CHMStartPlace& start,
                                                      std::function<void()> whenUnreadable);

  // The program's default vet program.
  static std::string defaultProgram();

 private:
  struct Vet;
  std::shared_ptr<Vet> claim(const std::string& key, const base::URL& fileURL, bool runHere) REQUIRES(mutex_);
  void run(const std::shared_ptr<Vet>& vet);
  // `passedFirst` hears, on the calling thread, what the child passed for the first page.
  CHMBookVerdict vetInChild(const base::URL& fileURL, const CHMStartPlace& start,
                            const std::function<void(std::vector<std::string>)>& passedFirst);
  void keep(const std::string& key, const CHMBookVerdict& verdict) const;

  Configuration configuration_;
  std::shared_ptr<dispatch::OperationQueue> pool_;
  // Vets a reader waits for, each started at once: never behind the pool's queue.
  std::shared_ptr<dispatch::OperationQueue> urgent_;
  // Guards the vets under way or queued, and the state, verdict and completions of each.
  base::Mutex mutex_;
  std::map<std::string, std::shared_ptr<Vet>> vets_ GUARDED_BY(mutex_);  // by file identity
};

// The same as CHMBookVetter::shared().openDocument(fileURL): the one way the program opens a book.
std::shared_ptr<CHMDocument> CHMOpenVettedDocument(const base::URL& fileURL);
