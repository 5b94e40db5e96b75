// The resources the reading screen hands the engine, seen in the pages the engine prepares.
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "reader/chm_page_resources.h"
#include "reader/preferences.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/temp_home.h"

namespace {

// A fresh home with the presets, the text size fixed at 16 px.
struct PresetHome : reader_testing::ReaderEnvironment {
  PresetHome() { CHMPreferences().setFontSizeFollowsSystem(false); }
};

std::string text(const std::optional<base::Data>& data) { return data ? std::string(data->begin(), data->end()) : ""; }

}  // namespace

// A right-to-left spine sets a Japanese book vertically with its text scaled up; an Arabic book keeps
// the horizontal format, its own direction and the reader's size.
TEST(CHMPageResources, RightToLeftBooksAreVerticalOnlyOutsideRightToLeftScripts) {
  PresetHome preset;
  const struct {
    const char* book;
    bool vertical;
    const char* size;
    const char* ownMarkup;
  } cases[] = {
      {"kusamakura.epub", true, "font-size:24px!", "<title>後付</title>"},
      {"regime-anticancer-arabic.epub", false, "font-size:16px!", "dir=\"rtl\""},
  };
  for (const auto& c : cases) {
    auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(testing_support::sharedFixture(c.book).string()));
    ASSERT_TRUE(doc && doc->spine() && !doc->spine()->empty()) << c.book;
    EXPECT_TRUE(doc->isRTLMode()) << c.book;  // pages turn right to left either way
    CHMSetPageResources(*doc, CHMUserStyleForDocument(*doc, false, 17), true);
    std::string page = text(doc->dataWithObjectPath(doc->spine()->back()));

    EXPECT_EQ(page.find("vertical-rl;max-height") != std::string::npos, c.vertical) << c.book;
    EXPECT_EQ(page.find("body {max-width: 100svw") != std::string::npos, !c.vertical) << c.book;
    EXPECT_NE(page.find(c.size), std::string::npos) << c.book;
    EXPECT_NE(page.find("body{-webkit-locale:'en';}</style>"), std::string::npos) << c.book;  // hyphenation preset
    EXPECT_NE(page.find(c.ownMarkup), std::string::npos) << c.book;

    // Style sheet first, then the text format and user style, then the scripts in their order.
    std::size_t at = page.find("WPJWebViewAnnotatorResources.bundle/annotator.css");
    ASSERT_NE(at, std::string::npos) << c.book;
    EXPECT_LT(at, page.find("id='tomelet-extra-css'")) << c.book;
    at = page.find("id='tomelet-extra-css'");
    for (std::string_view script : kCHMPageScripts) {
      std::size_t next = page.find("devided-assets/" + std::string(script) + ".js'");
      ASSERT_NE(next, std::string::npos) << script;
      EXPECT_GT(next, at) << script;
      at = next;
    }
  }
}
