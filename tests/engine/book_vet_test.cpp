#include "engine/book_vet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "engine/chm_document.h"
#include "platform/base/build_features.h"
#include "platform/dispatch/run_loop.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using dispatch::RunLoop;
using Kind = CHMBookVerdict::Kind;

namespace {

base::URL urlOf(const fs::path& file) { return base::URL::fileURLWithPath(file.string()); }

fs::path copyOfPutty(const fs::path& folder, const std::string& name = "putty.chm") {
  fs::path copy = folder / name;
  fs::copy_file(testing_support::sharedFixture("putty.chm"), copy, fs::copy_options::overwrite_existing);
  return copy;
}

// A stand-in for the vet program that notes how many of its kind run at once, takes a while, and
// answers that the book is readable.
fs::path slowVetProgram(const fs::path& folder) {
  fs::path script = folder / "slow-vet";
  std::ofstream(script) << "#!/bin/sh\n"
                           "marks='" << folder.string() << "'\n"
                           "touch \"$marks/running.$$\"\n"
                           "ls \"$marks\" | grep -c '^running' >> \"$marks/overlaps\"\n"
                           "sleep 0.5\n"
                           "rm \"$marks/running.$$\"\n"
                           "touch \"$marks/done.$$\"\n"
                           "echo '{\"title\":\"slow\"}'\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

size_t countMarks(const fs::path& folder, const std::string& prefix) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
  return count;
}

size_t largestOverlap(const fs::path& folder) {
  std::ifstream in(folder / "overlaps");
  size_t largest = 0;
  for (size_t n; in >> n;) largest = std::max(largest, n);
  return largest;
}

}  // namespace

TEST(BookVet, MisbehavingReaderMarksTheBookUnreadableAndNeverOpensIt) {
  testing_support::TempDir work;
  fs::path book = copyOfPutty(work.path());
  // Each case is ended by the one limit under test; the others lie far above what it needs, so a
  // busy machine cannot end it first.
  constexpr std::uint64_t kMemory = 512ull << 20;
  constexpr double kAmpleSeconds = 600;
  struct Case {
    const char* hook;
    CHMBookVetLimits limits;
    Kind kind;
  };
  const Case cases[] = {
      {"crash", {kMemory, kAmpleSeconds, kAmpleSeconds}, Kind::Crashed},
      {"loop", {kMemory, 1, kAmpleSeconds}, Kind::OutOfTime},
      {"sleep", {kMemory, kAmpleSeconds, 2}, Kind::OutOfTime},
      // A sanitizer build caps resident memory through its own allocator, which ends the vet as a crash.
      {"allocate", {kMemory, kAmpleSeconds, kAmpleSeconds},
       base::kBuiltWithAddressSanitizer ? Kind::Crashed : Kind::OutOfMemory},
  };
  for (const Case& c : cases) {
    testing_support::TempDir cache;
    CHMBookVetter::Configuration configuration;
    configuration.cacheFolder = cache.path();
    configuration.testHook = c.hook;
    configuration.limits = c.limits;
    CHMBookVetter vetter(configuration);
    CHMBookVerdict verdict = vetter.verdictForFileURL(urlOf(book));
    EXPECT_EQ(verdict.kind, c.kind) << c.hook;
    EXPECT_FALSE(vetter.openDocument(urlOf(book))) << c.hook;
    auto kept = vetter.cachedVerdictForFileURL(urlOf(book));
    ASSERT_TRUE(kept) << c.hook;
    EXPECT_EQ(kept->kind, c.kind) << c.hook;
  }
  // This process went on through all of it, and the book itself is fine.
  EXPECT_TRUE(CHMDocument::initWithFileURL(urlOf(book)));
}

TEST(BookVet, VerdictsAreKeptByTheFilesIdentity) {
  testing_support::TempDir work, cache;
  fs::path book = copyOfPutty(work.path());
  fs::path notABook = work.path() / "notes.chm";
  book_fixtures::writeFile(notABook, "plain text, not a book");
  CHMBookVetter::Configuration configuration;
  configuration.cacheFolder = cache.path();
  {
    CHMBookVetter vetter(configuration);
    CHMBookVerdict verdict = vetter.verdictForFileURL(urlOf(book));
    EXPECT_EQ(verdict.kind, Kind::Readable);
    EXPECT_EQ(verdict.title, "PuTTY User Manual");
    EXPECT_EQ(verdict.uniqueID, CHMDocument::initWithFileURL(urlOf(book))->uniqueID());
    EXPECT_EQ(vetter.verdictForFileURL(urlOf(notABook)).kind, Kind::NotABook);
    EXPECT_EQ(vetter.verdictForFileURL(urlOf(work.path() / "missing.chm")).kind, Kind::NotABook);
  }
  // A vetter with no vet program to run answers from what was kept...
  configuration.program = (work.path() / "no-such-program").string();
  CHMBookVetter vetter(configuration);
  CHMBookVerdict kept = vetter.verdictForFileURL(urlOf(book));
  EXPECT_EQ(kept.kind, Kind::Readable);
  EXPECT_EQ(kept.title, "PuTTY User Manual");
  EXPECT_EQ(vetter.verdictForFileURL(urlOf(notABook)).kind, Kind::NotABook);
  EXPECT_TRUE(vetter.openDocument(urlOf(book)));
  // ...until the file changes: then it must vet again, and a file it cannot vet never opens.
  std::ofstream(book, std::ios::app) << "more";
  EXPECT_FALSE(vetter.cachedVerdictForFileURL(urlOf(book)));
  EXPECT_EQ(vetter.verdictForFileURL(urlOf(book)).kind, Kind::Unvetted);
  EXPECT_FALSE(vetter.openDocument(urlOf(book)));
  EXPECT_FALSE(vetter.cachedVerdictForFileURL(urlOf(book)));
}

TEST(BookVet, PoolRunsAFewVetsAtOnceAndAWaitingCallerDoesNotQueueBehindThem) {
  RunLoop::main().useVirtualClockForTesting();
  testing_support::TempDir work, marks, cache;
  CHMBookVetter::Configuration configuration;
  configuration.program = slowVetProgram(marks.path()).string();
  configuration.cacheFolder = cache.path();
  configuration.concurrentVets = 2;
  CHMBookVetter vetter(configuration);
  std::vector<base::URL> books;
  for (int i = 0; i < 6; ++i) {
    fs::path file = work.path() / ("book" + std::to_string(i) + ".chm");
    book_fixtures::writeFile(file, "book " + std::to_string(i));
    books.push_back(urlOf(file));
  }
  std::vector<int> answers(books.size());
  for (size_t i = 0; i < books.size(); ++i)
    vetter.vetFileURL(books[i], [&, i](const CHMBookVerdict& verdict) {
      EXPECT_TRUE(dispatch::isMainThread());
      EXPECT_EQ(verdict.title, "slow");
      ++answers[i];
    });
  // The last book is still queued behind four others; asking for it now vets it at once, beside
  // the two the pool runs.
  EXPECT_EQ(vetter.verdictForFileURL(books.back()).title, "slow");
  EXPECT_LT(countMarks(marks.path(), "done."), books.size());
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return std::all_of(answers.begin(), answers.end(), [](int n) { return n > 0; }); }, 60));
  RunLoop::main().runFor(0);
  for (int n : answers) EXPECT_EQ(n, 1);
  EXPECT_EQ(countMarks(marks.path(), "done."), books.size());
  EXPECT_LE(largestOverlap(marks.path()), 3u);  // two in the pool, one for the waiting caller
  // Kept verdicts are answered on the main queue too, never from inside the call.
  bool answered = false;
  vetter.vetFileURL(books.front(), [&](const CHMBookVerdict&) { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 60));
  EXPECT_EQ(countMarks(marks.path(), "done."), books.size());
}

TEST(BookVet, TheProgramOpensBooksOnlyThroughTheirVerdicts) {
  testing_support::TempDir work;
  fs::path book = copyOfPutty(work.path());
  fs::path broken = work.path() / "broken.chm";
  book_fixtures::writeFile(broken, book_fixtures::readFile(book).substr(0, 4096));
  auto document = CHMOpenVettedDocument(urlOf(book));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->title(), "PuTTY User Manual");
  EXPECT_FALSE(CHMOpenVettedDocument(urlOf(broken)));
  EXPECT_EQ(CHMBookVetter::shared().cachedVerdictForFileURL(urlOf(broken))->kind, Kind::NotABook);
}

namespace {

// A book whose home page links a style sheet (which draws a picture) and a picture; the stored
// chapter links a picture of its own; the chapter between them links nothing.
fs::path linkedBook(const fs::path& folder) {
  return book_fixtures::generateCHM(
      folder,
      {{"index.htm", "<html><head><link rel='stylesheet' href='style/a.css'></head><body><img src='pic.gif'>Home</body></html>"},
       {"style/a.css", "body { background: url(\"../bg.gif\") }"},
       {"bg.gif", "GIF89a"},
       {"pic.gif", "GIF89a"},
       {"ch1.htm", "<html><body>One</body></html>"},
       {"ch2.htm", "<html><body>Two <img src='late.gif'></body></html>"},
       {"late.gif", "GIF89a"}},
      {{"Home", "index.htm"}, {"One", "ch1.htm"}, {"Two", "ch2.htm"}});
}

}  // namespace

TEST(BookVet, ABookOpensForReadingOnceItsFirstPageHasPassedAndTheRestWaitsForTheVerdict) {
  RunLoop::main().useVirtualClockForTesting();
  testing_support::TempDir work, cache;
  base::URL book = urlOf(linkedBook(work.path()));
  CHMBookVetter::Configuration configuration;
  configuration.cacheFolder = cache.path();
  configuration.testHook = "later-sleep";  // the rest of the walk never ends: the vet runs out of time
  configuration.limits = {512ull << 20, 60, 3};
  CHMBookVetter vetter(configuration);
  int unreadable = 0;
  auto document = vetter.openDocumentForReading(book, {"/ch2.htm", -1}, [&] { ++unreadable; });
  ASSERT_TRUE(document);
  ASSERT_TRUE(document->readGate());
  auto& gate = *document->readGate();
  // The stored page, the home page and the first chapter, each with what it links, are passed; the
  // other chapter is not.
  for (const char* path : {"/ch2.htm", "/late.gif", "/index.htm", "/style/a.css", "/bg.gif", "/pic.gif", "/ch2.htm#part"})
    EXPECT_TRUE(gate.isOpenForPath(path)) << path;
  EXPECT_FALSE(gate.isOpenForPath("/ch1.htm"));
  EXPECT_TRUE(document->rawDataWithObjectPath("/ch2.htm"));
  EXPECT_FALSE(vetter.cachedVerdictForFileURL(book));

  // A read of what was not passed waits for the verdict, and gets nothing from a book that failed.
  bool settled = false;
  gate.whenSettled([&] { settled = true; });
  std::optional<base::Data> waited = base::Data{1};
  std::thread reader([&] { waited = document->rawDataWithObjectPath("/ch1.htm"); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return settled && unreadable == 1; }, 60));
  reader.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(vetter.cachedVerdictForFileURL(book)->kind, Kind::OutOfTime);
  EXPECT_FALSE(document->rawDataWithObjectPath("/ch2.htm"));  // closed: nothing more is read
  EXPECT_FALSE(vetter.openDocumentForReading(book, {}, nullptr));
}

TEST(BookVet, ABookOpenedForReadingReadsEverythingOnceItsVerdictSaysReadable) {
  RunLoop::main().useVirtualClockForTesting();
  testing_support::TempDir work, cache;
  base::URL book = urlOf(linkedBook(work.path()));
  CHMBookVetter::Configuration configuration;
  configuration.cacheFolder = cache.path();
  CHMBookVetter vetter(configuration);
  bool unreadable = false;
  auto document = vetter.openDocumentForReading(book, {}, [&] { unreadable = true; });
  ASSERT_TRUE(document);
  if (const auto& gate = document->readGate()) {
    bool settled = false;
    gate->whenSettled([&] { settled = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return settled; }, 60));
    EXPECT_TRUE(gate->isOpenForPath("/ch1.htm"));
  }
  EXPECT_TRUE(document->rawDataWithObjectPath("/ch1.htm"));
  RunLoop::main().runFor(0);
  EXPECT_FALSE(unreadable);
  EXPECT_TRUE(vetter.cachedVerdictForFileURL(book)->readable());
  // With the verdict kept, the book opens without a gate.
  auto again = vetter.openDocumentForReading(book, {}, nullptr);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->readGate());
}
