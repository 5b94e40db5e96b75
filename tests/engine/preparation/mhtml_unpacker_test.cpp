/*
 * Tests CHMMHTMLUnpacker::unpack, which reads an MHT file and writes its HTML page as one file and
 * its other parts into a sibling parts folder. It rewrites references so the page and its style
 * sheets point at those files. Every test uses a fresh TempDir, the page name "D" and kParts as
 * the folder name, and checks results by listing the files on disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/mhtml_unpacker.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using testing_support::sourceFixture;
using testing_support::TempDir;

namespace {
using book_fixtures::readFile;

// Returns every entry under root, folders included, as sorted relative paths, so listings compare
// equal regardless of directory order.
std::vector<std::string> listing(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// The folder name contains "|", which the rewritten HTML spells as "%7C".
const std::string kParts = "D|tomelet_mht_parts";
}  // namespace

TEST(MHTMLUnpacker, WritesPageAndPartsWithRewrittenReferences) {
  TempDir dir;
  ASSERT_TRUE(CHMMHTMLUnpacker::unpack(sourceFixture("mht/page.mht"), dir.path(), "D", kParts));
  // Parts go beside the page file D, each named with its position and "_" before its name, from 1_
  // to 4_.
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"D", kParts, kParts + "/1_logo.png", kParts + "/2_bg.png",
                                                           kParts + "/3_chartexample.org", kParts + "/4_site.css"}));
  std::string html = readFile(dir.path() / "D");
  const std::string p = "D%7Ctomelet_mht_parts/";
  EXPECT_NE(html.find("href=\"" + p + "4_site.css\""), std::string::npos) << html;
  EXPECT_NE(html.find("url('" + p + "2_bg.png')"), std::string::npos) << html;          // style element
  EXPECT_NE(html.find("background=\"" + p + "2_bg.png\""), std::string::npos) << html;  // rooted path
  EXPECT_NE(html.find("style=\"background:url(" + p + "2_bg.png)\""), std::string::npos) << html;
  EXPECT_NE(html.find("src=\"" + p + "1_logo.png\""), std::string::npos) << html;
  // A cid: reference in an unquoted attribute is rewritten too, and the attribute stays unquoted.
  EXPECT_NE(html.find("SRC=" + p + "3_chartexample.org>"), std::string::npos) << html;  // cid:
  EXPECT_NE(html.find("Caf\xC3\xA9 au lait"), std::string::npos) << html;             // quoted-printable
  EXPECT_NE(html.find("href=\"page2.html#top\""), std::string::npos) << html;         // no such part: kept
  EXPECT_NE(html.find("href=\"http://elsewhere.example/x.png\""), std::string::npos) << html;
  EXPECT_EQ(readFile(dir.path() / kParts / "1_logo.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  // A style sheet refers to its siblings in the parts folder.
  EXPECT_EQ(readFile(dir.path() / kParts / "4_site.css"), "h1 { background: url(\"1_logo.png\") }\r\n");
}

TEST(MHTMLUnpacker, HostileNamesStayInsideTheFolder) {
  TempDir outer;
  // Unpacking two levels down means a part name that climbs one or two folders would show up in
  // the outer listing.
  fs::path folder = outer.path() / "a" / "b";
  fs::create_directories(folder);
  ASSERT_TRUE(CHMMHTMLUnpacker::unpack(sourceFixture("mht/hostile.mht"), folder, "D", kParts));
  // Only the page and three parts under kParts exist, and the last part is named by its number
  // alone.
  EXPECT_EQ(listing(outer.path()), (std::vector<std::string>{"a", "a/b", "a/b/D", "a/b/" + kParts, "a/b/" + kParts + "/1_x",
                                                             "a/b/" + kParts + "/2_passwd", "a/b/" + kParts + "/3"}));
}

TEST(MHTMLUnpacker, RefusesWhatIsNotAPage) {
  TempDir dir;
  // A file without an HTML part fails and leaves no page file behind.
  EXPECT_FALSE(CHMMHTMLUnpacker::unpack(sourceFixture("mht/no-html.mht"), dir.path(), "D", kParts));
  EXPECT_FALSE(fs::exists(dir.path() / "D"));
  EXPECT_FALSE(CHMMHTMLUnpacker::unpack(dir.path() / "missing.mht", dir.path(), "D", kParts));
  // The length 10 is given so that the leading NUL byte is kept; without it the string would stop
  // at the NUL and be empty.
  std::ofstream(dir.path() / "junk.mht") << std::string("\0\xFF garbage", 10);
  EXPECT_FALSE(CHMMHTMLUnpacker::unpack(dir.path() / "junk.mht", dir.path(), "D", kParts));
}
