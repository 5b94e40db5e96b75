/*
 * Checks archive::isSafeEntryPath against relative, absolute, parent-step, backslash, drive-letter
 * and embedded-NUL names.
 */
#include <gtest/gtest.h>

#include "platform/archive/entry_names.h"

TEST(EntryNames, OnlyRelativePathsOfSafeNamesPass) {
  const std::pair<std::string, bool> cases[] = {
      {"book.epub", true},
      {".wpjfilemanager/datas.sqlite", true},
      {"fonts/", true},
      {"a/b/c.txt", true},
      {".hidden", true},
      {"Chapter 1: the start.chm", true},  // a colon inside a name is no drive
      {"", false},
      {"/", false},
      {"/etc/passwd", false},
      {"../evil", false},
      {"books/../../evil", false},
      {"a/./b", false},
      {"a//b", false},
      {"..\\evil", false},
      {"a\\b", false},
      {"C:evil", false},
      {"c:/evil", false},
      {std::string("a\0b", 3), false},
  };
  // Streaming path into the message names the failing case. The NUL case is built with an explicit
  // length so all three bytes reach the check.
  for (const auto& [path, safe] : cases) EXPECT_EQ(archive::isSafeEntryPath(path), safe) << path;
}
