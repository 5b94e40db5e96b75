/*
 * Makes test books on disk by running shell tools: chmcmd compiles CHM projects, zip packs EPUB
 * folders and iconv re-encodes pages. Any command that exits non-zero fails the test. buildCHM
 * copies a fixture and converts its files; generateNestedCHM writes the pages, the contents file
 * and the project. Both end in compileCHM's header repair.
 */
#include "tests/engine/book_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_home.h"

namespace book_fixtures {

namespace {

void run(const std::string& command) {
  // ASSERT_EQ in a void helper returns only from this helper; the caller goes on, with the test
  // already marked failed.
  int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

// Single quotes stop the shell from splitting a path that contains spaces.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

void replaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = readFile(file);
  auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  writeFile(file, text);
}

void convertFile(const fs::path& file, const std::string& encoding) {
  // iconv writes to a sibling file that then replaces the original, because redirecting into the
  // file being read would truncate it first.
  fs::path converted = file.string() + ".converted";
  run("iconv -f UTF-8 -t " + encoding + " " + quoted(file) + " > " + quoted(converted));
  fs::rename(converted, file);
}

fs::path copySource(const std::string& source, const fs::path& workDir) {
  // The counter keeps the copies of one source apart, e.g. "putty-1" and then "putty-2".
  static int counter = 0;
  fs::path folder = workDir / (fs::path(source).filename().string() + "-" + std::to_string(++counter));
  fs::copy(testing_support::sourceFixture("engine/" + source), folder, fs::copy_options::recursive);
  return folder;
}

fs::path compileCHM(const fs::path& folder) {
  run("cd " + quoted(folder) + " && chmcmd --no-html-scan --verbosity 0 book.hhp >/dev/null 2>&1");
  fs::path chm = folder / "book.chm";
  // chmcmd writes 1 where the index of the first directory listing chunk belongs (offset 0x20 of
  // the ITSP header); chmlib would then skip the first chunk when enumerating.
  std::string bytes = readFile(chm);
  auto itsp = bytes.find("ITSP");
  EXPECT_NE(itsp, std::string::npos);
  // The bounds check keeps the four-byte write inside the file; without an ITSP header the file is
  // returned as chmcmd wrote it.
  if (itsp != std::string::npos && itsp + 0x24 <= bytes.size()) {
    bytes.replace(itsp + 0x20, 4, std::string(4, '\0'));
    writeFile(chm, bytes);
  }
  return chm;
}

fs::path buildCHM(const std::string& source, const fs::path& workDir, const Conversions& conversions) {
  fs::path folder = copySource(source, workDir);
  for (const auto& [file, encoding] : conversions) convertFile(folder / file, encoding);
  return compileCHM(folder);
}

fs::path generateCHM(const fs::path& folder, const Files& files, const Files& contents) {
  std::vector<ContentsEntry> entries;
  for (const auto& [title, local] : contents) entries.push_back({title, local, 0});
  return generateNestedCHM(folder, files, entries);
}

fs::path generateNestedCHM(const fs::path& folder, const Files& files, const std::vector<ContentsEntry>& contents) {
  std::string project = "[OPTIONS]\nCompiled file=book.chm\nContents file=toc.hhc\nTitle=Generated\n";
  // The first contents entry becomes the home page; with no entries the project has no default
  // topic.
  if (!contents.empty()) project += "Default topic=" + contents.front().local + "\n";
  project += "\n[FILES]\n";
  for (const auto& [name, bytes] : files) {
    writeFile(folder / name, bytes);
    project += name + "\n";
  }
  std::string toc = "<html><body><ul>\n";
  int depth = 0;
  for (const auto& entry : contents) {
    // Opens or closes lists until the depth matches the entry's level; e.g. levels 0,1,1,0 give
    // one <ul> before the second entry and one </ul> before the fourth.
    for (; depth < entry.level; ++depth) toc += "<ul>\n";
    for (; depth > entry.level; --depth) toc += "</ul>\n";
    toc += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + entry.title +
           "\"><param name=\"Local\" value=\"" + entry.local + "\"></object>\n";
  }
  for (; depth > 0; --depth) toc += "</ul>\n";
  writeFile(folder / "toc.hhc", toc + "</ul></body></html>\n");
  writeFile(folder / "book.hhp", project);
  return compileCHM(folder);
}

fs::path zipEPUB(const fs::path& folder, const fs::path& epub) {
  fs::remove(epub);
  // mimetype goes in first and stored uncompressed, and it is excluded from the recursive pass, so
  // it appears only once.
  if (fs::exists(folder / "mimetype")) run("cd " + quoted(folder) + " && zip -X0 -q " + quoted(epub) + " mimetype");
  run("cd " + quoted(folder) + " && zip -X -q -r " + quoted(epub) + " . -x mimetype");
  return epub;
}

}  // namespace book_fixtures
