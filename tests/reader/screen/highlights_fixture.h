#pragma once
// The reading screen with records of highlights and bookmarks on its book and the page's annotator
// answered by the test (PageAnnotator). Pages open at "/ch1.htm".
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/context.h"
#include "platform/ui/alert_controller.h"
#include "reader/chm_records.h"
#include "tests/reader/screen/page_annotator.h"
#include "tests/reader/screen/reading_screen.h"

namespace reading_testing {

class HighlightsTest : public ReadingScreenTest {
 protected:
  void TearDown() override;

  // Opens the book at its first chapter with the annotator answering.
  void openPage();
  std::shared_ptr<store::Context> context();
  // Stored (saved) on the book's record; the range's text is "text " + id.
  std::shared_ptr<CHMAnnotation> addHighlight(const std::string& id, int start, int end, int type, const std::string& note,
                                              std::chrono::system_clock::time_point date, const std::string& path = "/ch1.htm");
  std::shared_ptr<CHMBookmark> addBookmark(const std::string& id, int start, int end, const std::string& path = "/ch1.htm");
  std::vector<std::shared_ptr<CHMAnnotation>> highlights();
  std::vector<std::shared_ptr<CHMBookmark>> bookmarks();
  // The alert or sheet the screen shows; none.
  std::shared_ptr<ui::AlertController> presentedAlert();
  // Taps the action of the shown alert or sheet and lets it go (its action runs once it has gone).
  bool tapInAlert(const std::string& title);
  // Where the text of a line sits: the ascender of the reader's body font at the text size.
  double bodyAscender();

  PageAnnotator page;
};

}  // namespace reading_testing
