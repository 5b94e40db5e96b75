// tomelet-vet [--memory BYTES] [--cpu SECONDS] [--test-hook crash|loop|sleep|allocate] [--] FILE
//
// Opens FILE as a book and walks everything the reading screen and search will touch, under limits
// on its own address space and CPU time set before the book is read (the parent kills it after its
// wall-clock limit). Answers with one JSON object {"title": …, "uid": …} on standard output and exit
// status 0 when the book is readable; 2 when the engine refuses it, 3 when memory ran out, 64 for a
// wrong command line. Any other ending (a signal, a sanitizer's report) marks the book unreadable.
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

[[noreturn]] void finish(int status, const std::string& output = {}) {
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  // No teardown: background threads of the engine may still hold the book.
  std::_Exit(status);
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit value{soft, hard};
  setrlimit(resource, &value);
}

// Deliberate misbehaviour of the vetted reader, for the tests of the vetting itself.
void misbehave(const std::string& hook) {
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
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool hasValue = i + 1 < argc;
    if (argument == "--memory" && hasValue) memory = std::strtoull(argv[++i], nullptr, 10);
    else if (argument == "--cpu" && hasValue) cpu = std::strtoull(argv[++i], nullptr, 10);
    else if (argument == "--test-hook" && hasValue) hook = argv[++i];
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
    misbehave(hook);
    CHMBookWalk walk = CHMWalkBook(*document);
    base::Dictionary answer;
    if (walk.title) answer["title"] = *walk.title;
    if (walk.uniqueID) answer["uid"] = *walk.uniqueID;
    finish(kReadable, base::Value(std::move(answer)).toJSON());
  } catch (const std::bad_alloc&) {
    finish(kOutOfMemory);
  }
}
