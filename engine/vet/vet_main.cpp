// tomelet-vet [--memory BYTES] [--cpu SECONDS] [--start-page PATH] [--start-index N]
//             [--test-hook [later-]crash|loop|sleep|allocate] [--] FILE
//
// Opens FILE as a book and walks everything the reading screen and search will touch, under limits
// on its own address space and CPU time set before the book is read (the parent kills it after its
// wall-clock limit). First it walks what showing the book's first page needs (the start place given
// picks the pages, as the reading screen does) and tells so on a line of its own,
// {"first": [object paths read], "title": …, "uid": …}; then it walks the rest. Answers with one
// JSON object {"title": …, "uid": …} as its last line on standard output and exit status 0 when the
// book is readable; 2 when the engine refuses it, 3 when memory ran out, 64 for a wrong command
// line. Any other ending (a signal, a sanitizer's report) marks the book unreadable.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/book_walk.h"
#include "engine/chm_document.h"
#include "platform/base/build_features.h"
#include "platform/base/value.h"

namespace {

constexpr int kReadable = 0, kNotABook = 2, kOutOfMemory = 3, kUsage = 64;

void tell(const std::string& output) {
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void finish(int status, const std::string& output = {}) {
  tell(output);
  // No teardown: background threads of the engine may still hold the book.
  std::_Exit(status);
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit value{soft, hard};
  setrlimit(resource, &value);
}

base::Dictionary describe(const std::optional<std::string>& title, const std::optional<std::string>& uniqueID) {
  base::Dictionary answer;
  if (title) answer["title"] = *title;
  if (uniqueID) answer["uid"] = *uniqueID;
  return answer;
}

// Deliberate misbehaviour of the vetted reader, for the tests of the vetting itself.
void misbehave(const std::string& hook) {
  if (hook.empty()) return;
  if (hook == "crash") {
    std::raise(SIGSEGV);
  } else if (hook == "loop") {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  } else if (hook == "sleep") {
    for (;;) pause();
  } else if (hook == "allocate") {
    std::vector<char*> blocks;
    for (;;) {
      blocks.push_back(new char[64 << 20]);
      std::memset(blocks.back(), 1, 64 << 20);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long memory = 0, cpu = 0;
  std::string hook, file;
  CHMStartPlace start;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool hasValue = i + 1 < argc;
    if (argument == "--memory" && hasValue) memory = std::strtoull(argv[++i], nullptr, 10);
    else if (argument == "--cpu" && hasValue) cpu = std::strtoull(argv[++i], nullptr, 10);
    else if (argument == "--test-hook" && hasValue) hook = argv[++i];
    else if (argument == "--start-page" && hasValue) start.pagePath = argv[++i];
    else if (argument == "--start-index" && hasValue) start.pageIndex = std::strtoll(argv[++i], nullptr, 10);
    else if (argument == "--" && hasValue) file = argv[++i];
    else if (argument.rfind("--", 0) != 0 && file.empty()) file = argument;
    else finish(kUsage);
  }
  if (file.empty()) finish(kUsage);

  limit(RLIMIT_CORE, 0, 0);
  if (memory > 0 && !base::kBuiltWithAddressSanitizer) limit(RLIMIT_AS, memory, memory);
  if (cpu > 0) limit(RLIMIT_CPU, cpu, cpu + 1);

  try {
    auto document = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file));
    if (!document) finish(kNotABook);
    // A hook "later-…" misbehaves once the first page has been passed.
    const bool later = hook.starts_with("later-");
    if (!later) misbehave(hook);
    base::Array read;
    for (auto& path : CHMWalkFirstPages(*document, start)) read.emplace_back(std::move(path));
    base::Dictionary first = describe(document->title(), document->uniqueID());
    first["first"] = std::move(read);
    tell(base::Value(std::move(first)).toJSON() + "\n");
    if (later) misbehave(hook.substr(6));
    CHMBookWalk walk = CHMWalkBook(*document);
    finish(kReadable, base::Value(describe(walk.title, walk.uniqueID)).toJSON());
  } catch (const std::bad_alloc&) {
    finish(kOutOfMemory);
  }
}
