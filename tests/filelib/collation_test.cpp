// The library's order and its section titles come from one collation. Its own program: the
// language is read once per process, so it is set before anything collates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "filelib/wpjfm_file.h"
#include "platform/store/fetch_request.h"
#include "tests/filelib/filelib_test_support.h"

TEST(LibraryCollation, OrderAndSectionsFollowThePreferredLanguage) {
  // Swedish sorts "Ö" after "Z" and gives it a section of its own; the process locale says nothing.
  ::setenv("LANGUAGE", "sv_SE", 1);
  ::setenv("LANG", "C", 1);
  ::unsetenv("LC_ALL");
  LibraryHome lib;
  for (const char* title : {"Ödla", "Zebra", "Oliver", "Part 10", "Part 2"}) {
    std::string filename = std::string(title) + ".chm";
    auto url = base::URL::fileURLWithPath(lib.put(lib.home.documents() / filename).string());
    ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->addFileWithURL(url, "WPJFMFile", {{"title", title}, {"uid", filename}}, nullptr));
  }
  ASSERT_TRUE(lib.context()->save());
  auto request = store::FetchRequest::fetchRequestWithEntityName("WPJFMFile");
  request.sortDescriptors = {store::SortDescriptor::localizedStandard("title")};
  std::vector<std::string> titles, sections;
  for (const auto& object : lib.context()->executeFetchRequest(request)) {
    auto file = std::dynamic_pointer_cast<WPJFMFile>(object);
    titles.push_back(file->title().value_or("?"));
    sections.push_back(file->sectionName().value_or("?"));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Oliver", "Part 2", "Part 10", "Zebra", "Ödla"}));
  EXPECT_EQ(sections, (std::vector<std::string>{"O", "P", "P", "Z", "Ö"}));
}
