// Highlights and bookmarks on the reading screen, with the page's annotator answered by the test:
// stored ones drawn when a page loads, new ones made from the selection (joins included), the page
// kept in step with the store, margin marks, and the sheets of a highlight.
#include <gtest/gtest.h>

#include "filelib/wpjfm_data_center.h"
#include "platform/base/strings.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/font.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/navigation_controller.h"
#include "reader/chm_edit_note_view_controller.h"
#include "reader/chm_menu_manager.h"
#include "reader/chm_page_view_controller.h"
#include "reader/preferences.h"
#include "tests/reader/screen/highlights_fixture.h"

namespace reading_testing {
namespace {

using ui::Rect;

TEST_F(HighlightsTest, StoredHighlightsAreDrawnInOneCallOldestFirstWithMarksForNotesAndBookmarks) {
  auto now = std::chrono::system_clock::now();
  // The ids run B, A, C in insertion order, but A is the oldest by date. A single draw call must
  // therefore order them by date, giving A, B, C.
  addHighlight("B", 10, 14, 1, "", now - std::chrono::hours(1));
  addHighlight("A", 0, 4, 0, "a note", now - std::chrono::hours(2));
  addHighlight("C", 20, 24, 5, "", now);
  // A range the page script never made (its character range is no JSON) is not drawn.
  auto broken = addHighlight("D", 30, 34, 2, "", now);
  auto bad = broken->domTextRange();
  // A character range that is not JSON, so D must be left out of the draw.
  bad->setCharacterRangeSerialization("'); alert(1); ('");
  broken->setDomTextRange(bad);
  // This highlight is on another page, so neither it nor its note mark appears here.
  addHighlight("elsewhere", 0, 4, 0, "a note", now, "/ch2.htm");
  addBookmark("M", 40, 44);
  // Only the noted range and the bookmark's range are measured, because they are the ones that get
  // margin marks.
  page.rects[chars(0, 4)] = Rect{{50, 300}, {100, 18}};
  page.rects[chars(40, 44)] = Rect{{50, 500}, {100, 18}};
  openPage();

  // One call carries every drawable highlight of the page.
  auto drawn = calls("WPJWebViewAnnotator.annotateCharRangeInfos");
  ASSERT_EQ(drawn.size(), 1u);
  std::vector<std::string> ids;
  for (const auto& info : *drawn[0][0].array()) {
    ids.push_back(*info.find("tagAttributes")->find("id")->string());
    EXPECT_EQ(*info.find("tag"), base::Value("wpjannotation"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "C"}));
  // B has type 1, so its class is "type1".
  EXPECT_EQ(*(*drawn[0][0].array())[1].find("tagAttributes")->find("class"), base::Value("type1"));
  EXPECT_EQ(*(*drawn[0][0].array())[0].find("ranges"), base::Value(chars(0, 4)));
  // One page call measures all the marks.
  EXPECT_EQ(calls("WPJWebViewAnnotator.getDOMTextRangeRect").size(), 0u);
  EXPECT_EQ(calls("WPJWebViewAnnotator.getDOMTextRangeRects").size(), 2u);

  ASSERT_EQ(screen->annotationNoteMarks().size(), 1u);
  auto note = screen->annotationNoteMarks().at("A");
  double ascender = bodyAscender();
  ui::Size size = note->frame().size;
  EXPECT_GT(size.width, 0);
  EXPECT_EQ(note->frame().origin.x, -2);
  // A mark's top is the text's top plus the body ascender, minus the mark's height, plus 5 for a
  // note mark or 10 for a bookmark mark. With the text at y 300, the note mark's top is 300 +
  // ascender − height + 5.
  EXPECT_DOUBLE_EQ(note->frame().origin.y, 300 + ascender - size.height + 5);
  // The mark is a child of the scroll view, so it scrolls with the text. It also sits 2 points
  // left of the content edge at half opacity.
  EXPECT_EQ(note->superview(), screen->chmWebView()->scrollView());
  EXPECT_EQ(note->alpha(), 0.5);
  ASSERT_EQ(screen->bookmarkMarks().size(), 1u);
  auto mark = screen->bookmarkMarks().at("M");
  EXPECT_EQ(mark->frame().origin.x, 0);
  EXPECT_DOUBLE_EQ(mark->frame().origin.y, 500 + ascender - mark->frame().size.height + 10);
  EXPECT_EQ(mark->currentImage()->symbolName(), "bookmark.circle");

  // The page grows (a font change): the marks follow their text.
  page.rects[chars(0, 4)] = Rect{{50, 420}, {100, 18}};
  // A scroll that reports a 5000-high content size makes the screen measure again. The text has
  // moved to y 420, and the mark follows it.
  engine().simulatePageScroll({0, 0}, {1024, 5000});
  runTurn();
  EXPECT_DOUBLE_EQ(note->frame().origin.y, 420 + ascender - size.height + 5);

  // A page with no highlights gets no call; the marks of the last page go.
  engine().simulateNavigation({screen->document()->protocolURLForPath("/ch3.htm"), web::NavigationType::LinkActivated, true, true});
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(calls("WPJWebViewAnnotator.annotateCharRangeInfos").size(), 1u);  // the first page's only
  EXPECT_TRUE(screen->annotationNoteMarks().empty());
  EXPECT_TRUE(screen->bookmarkMarks().empty());
  // The old mark is removed from the view, not just from the map.
  EXPECT_EQ(note->superview(), nullptr);
}

TEST_F(HighlightsTest, ALoadedPageScrollsToTheHighlightItWasOpenedFor) {
  auto target = addHighlight("A", 0, 4, 0, "", std::chrono::system_clock::now());
  // Set before the page opens, so the load asks the page once to scroll highlight A into view.
  screen->setAnnotationToScrollIntoVisible(target);
  openPage();
  auto scrolls = calls("WPJWebViewAnnotator.scrollAnnotationIntoVisible");
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(scrolls[0][0], base::Value("A"));
}

TEST_F(HighlightsTest, TheSelectionIsHighlightedInTheLastStyleAndThePageFollowsRestyleNoteAndDelete) {
  openPage();
  CHMPreferences().setLastAnnotationType(3);
  page.selectedText = "quick";
  page.annotateAnswer = base::Value(base::Array{rangeDictionary(4, 9, "quick")}).toJSON();
  ASSERT_TRUE(screen->annotateSelection());
  auto sent = calls("WPJWebViewAnnotator.annotateSelection");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], base::Value("wpjannotation"));
  EXPECT_EQ(*sent[0][1].find("class"), base::Value("type3"));
  // Style 3 is sent as class "type3" with a new id, and the stored record must carry the same id.
  std::string id = *sent[0][1].find("id")->string();

  auto stored = highlights();
  ASSERT_EQ(stored.size(), 1u);
  auto highlight = stored[0];
  EXPECT_EQ(highlight->id(), id);
  EXPECT_EQ(highlight->type(), 3);
  EXPECT_EQ(highlight->content(), "quick");
  EXPECT_EQ(highlight->pagePath(), "/ch1.htm");
  EXPECT_EQ(highlight->file(), record);
  EXPECT_TRUE(highlight->date());
  EXPECT_EQ(screen->selectedAnnotation(), highlight);
  // After a turn the context has no unsaved changes, and the page has been asked once to draw the
  // range with the new id and class.
  runTurn();
  EXPECT_FALSE(context()->hasChanges());  // saved
  auto drawn = calls("WPJWebViewAnnotator.annotateCharRanges");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], (base::Array{"0/1", chars(4, 9), "wpjannotation", base::Dictionary{{"id", id}, {"class", "type3"}}}));

  // Restyling updates the record, the remembered last style and the page's mark, and saves.
  screen->updateAnnotationType(1);
  runTurn();
  EXPECT_EQ(highlight->type(), 1);
  EXPECT_EQ(CHMPreferences().lastAnnotationType(), 1);
  EXPECT_EQ(calls("WPJWebViewAnnotator.updateAnnotation").back(), (base::Array{id, "1"}));
  EXPECT_FALSE(context()->hasChanges());

  // A note gives the highlight its margin mark; without one the mark goes.
  highlight->setNote("my note");
  context()->save();
  runTurn();
  ASSERT_EQ(screen->annotationNoteMarks().count(id), 1u);
  highlight->setNote("");
  context()->save();
  runTurn();
  EXPECT_EQ(screen->annotationNoteMarks().count(id), 0u);

  // Deleting one with a note asks first; the page loses its marks when the store does.
  highlight->setNote("my note");
  context()->save();
  runTurn();
  // With a note, deletion waits for the confirmation sheet, and the record stays until the sheet
  // is answered.
  screen->deleteAnnotation(screen->selectedAnnotation());
  runTurn();
  auto sheet = presentedAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "The associated note will also be deleted.");
  EXPECT_EQ(highlights().size(), 1u);
  // Confirming deletes and saves, asks the page to remove the mark by id alone, and drops the note
  // mark.
  ASSERT_TRUE(tapInAlert("Delete Highlight and Note"));
  runTurn();
  EXPECT_TRUE(highlights().empty());
  EXPECT_FALSE(context()->hasChanges());
  EXPECT_EQ(calls("WPJWebViewAnnotator.deleteAnnotation").back(), (base::Array{id}));
  EXPECT_TRUE(screen->annotationNoteMarks().empty());
}

TEST_F(HighlightsTest, AHighlightWithoutANoteIsDeletedAtOnce) {
  auto highlight = addHighlight("A", 0, 4, 0, "", std::chrono::system_clock::now());
  openPage();
  screen->setSelectedAnnotation(highlight);
  // With no note there is no sheet, and the deletion happens at once.
  screen->deleteAnnotation(highlight);
  runTurn();
  EXPECT_FALSE(presentedAlert());
  EXPECT_TRUE(highlights().empty());
  EXPECT_EQ(calls("WPJWebViewAnnotator.deleteAnnotation").back(), (base::Array{"A"}));
}

TEST_F(HighlightsTest, AJoinKeepsTheOlderHighlightWithTheWholeTextAndTheSwallowedNotes) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> swallowed;  // id, note
    std::string keptNote;
    std::string joinedNote;
  };
  // In "three", C's empty note is skipped and the other notes are joined in order with blank lines
  // between them. In "two", the kept highlight has no note, so the result is just B's note.
  const Case cases[] = {
      {"two", {{"B", "second"}}, "", "second"},
      {"three", {{"B", "second"}, {"C", ""}, {"D", "fourth"}}, "first", "first\n\nsecond\n\nfourth"},
  };
  auto then = std::chrono::system_clock::now() - std::chrono::hours(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store.
    for (auto& h : highlights()) context()->deleteObject(h);
    context()->save();
    auto kept = addHighlight("A", 4, 9, 2, c.keptNote, then);
    auto date = kept->date();
    base::Array swallowedIDs;
    // Swallowed highlights are 3 characters long and start 5 apart from character 10, and at ends
    // 5 past the last start. With three swallowed highlights, at ends at 25, so the joined range
    // is 4 to 25.
    int at = 10;
    for (const auto& [id, note] : c.swallowed) {
      addHighlight(id, at, at + 3, 4, note, then);
      swallowedIDs.push_back(id);
      at += 5;
    }
    openPage();
    page.selectedText = "brown";
    // The page answers with the joined range, plus an entry naming A to update and the swallowed
    // ids to delete.
    page.annotateAnswer = base::Value(base::Array{rangeDictionary(4, at, "quick brown fox"),
                                                  base::Dictionary{{"annotationIDToUpdate", "A"},
                                                                   {"annotationIDsToDelete", swallowedIDs}}})
                              .toJSON();
    ASSERT_TRUE(screen->annotateSelection());
    runTurn();
    auto left = highlights();
    ASSERT_EQ(left.size(), 1u);
    // A survives with its id, style and date. Only its text, range and note change.
    EXPECT_EQ(left[0], kept);
    EXPECT_EQ(kept->id(), "A");
    EXPECT_EQ(kept->type(), 2);
    EXPECT_EQ(kept->date(), date);
    EXPECT_EQ(kept->content(), "quick brown fox");
    EXPECT_EQ(kept->domTextRange()->characterRangeSerialization(), chars(4, at));
    EXPECT_EQ(kept->note().value_or(""), c.joinedNote);
    EXPECT_EQ(screen->selectedAnnotation(), kept);
    EXPECT_FALSE(context()->hasChanges());
    // The page's marks of the joined range are drawn again under the surviving id.
    auto redrawn = calls("WPJWebViewAnnotator.annotateCharRanges");
    ASSERT_FALSE(redrawn.empty());
    EXPECT_EQ(redrawn.back(), (base::Array{"0/1", chars(4, at), "wpjannotation", base::Dictionary{{"id", "A"}, {"class", "type2"}}}));
    auto removed = calls("WPJWebViewAnnotator.deleteAnnotation");
    // Each swallowed id must have had its own deleteAnnotation call to the page.
    for (const auto& id : swallowedIDs)
      EXPECT_NE(std::find(removed.begin(), removed.end(), base::Array{id}), removed.end()) << id.toJSON();
  }
}

TEST_F(HighlightsTest, AJoinIntoAHighlightTheStoreNoLongerHasFailsAndRedrawsThePageFromTheStore) {
  addHighlight("B", 10, 14, 1, "kept note", std::chrono::system_clock::now());
  openPage();
  // B is among the ids to delete, but the id to update is "gone", which no stored record has.
  page.annotateAnswer = base::Value(base::Array{rangeDictionary(4, 14, "quick brown"),
                                                base::Dictionary{{"annotationIDToUpdate", "gone"}, {"annotationIDsToDelete", base::Array{"B"}}}})
                            .toJSON();
  EXPECT_FALSE(screen->annotateSelection());
  runTurn();
  auto alert = presentedAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Fail to highlight");
  EXPECT_FALSE(screen->selectedAnnotation());
  auto left = highlights();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->note(), "kept note");
  EXPECT_EQ(calls("WPJWebViewAnnotator.annotateCharRangeInfos").size(), 2u);  // the load, and the redraw
  auto removed = calls("WPJWebViewAnnotator.deleteAnnotation");
  // The page is still asked to remove the mark for "gone".
  EXPECT_NE(std::find(removed.begin(), removed.end(), base::Array{"gone"}), removed.end());
  EXPECT_FALSE(screen->menuManager()->menuInteraction()->isMenuPresented());
}

TEST_F(HighlightsTest, UnusableAnswersAndABookWithoutItsRecordStoreNothing) {
  openPage();
  struct Case {
    std::string name;
    std::optional<std::string> answer;
  };
  // The cases are no answer, malformed JSON, an empty list, an object instead of a list, and a
  // list whose first entry has no range. Each one must end in the alert with nothing stored.
  const Case cases[] = {{"no answer", std::nullopt}, {"not JSON", "[{"}, {"empty", "[]"}, {"not a list", "{}"},
                        {"no range", "[{}]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.annotateAnswer = c.answer;
    EXPECT_FALSE(screen->annotateSelection());
    runTurn();
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Fail to highlight");
    tapInAlert("Dismiss");
    runTurn();
  }
  // Without a selection range, bookmarking fails too.
  page.selectionRange.reset();
  EXPECT_FALSE(screen->bookmarkSelection());
  runTurn();
  ASSERT_TRUE(presentedAlert());
  EXPECT_EQ(presentedAlert()->title(), "Fail to bookmark");
  tapInAlert("Dismiss");
  runTurn();

  // The book's record is gone: the page is not even asked.
  page.annotateAnswer = base::Value(base::Array{rangeDictionary(0, 4, "The ")}).toJSON();
  page.selectionRange = rangeDictionary(0, 4, "The ");
  context()->deleteObject(record);
  context()->save();
  // With the record deleted, neither action evaluates a script. The annotateSelection count stays
  // at the five cases above, and the total script count is unchanged.
  std::size_t asked = engine().evaluatedScripts().size();
  EXPECT_FALSE(screen->annotateSelection());
  runTurn();
  EXPECT_EQ(presentedAlert()->title(), "Fail to highlight");
  tapInAlert("Dismiss");
  runTurn();
  EXPECT_FALSE(screen->bookmarkSelection());
  runTurn();
  EXPECT_EQ(presentedAlert()->title(), "Fail to bookmark");
  EXPECT_EQ(calls("WPJWebViewAnnotator.annotateSelection").size(), std::size(cases));
  EXPECT_EQ(engine().evaluatedScripts().size(), asked);
  EXPECT_TRUE(highlights().empty());
  EXPECT_TRUE(bookmarks().empty());
}

TEST_F(HighlightsTest, ABookmarkOfTheSelectionGetsAMarkThatOffersToDeleteIt) {
  openPage();
  page.selectedText = "Pack my box";
  // The stored content comes from the selected text, not from the range's own text "ignored".
  page.selectionRange = rangeDictionary(0, 11, "ignored");
  page.rects[chars(0, 11)] = Rect{{40, 2000}, {300, 20}};
  ASSERT_TRUE(screen->bookmarkSelection());
  runTurn();
  auto stored = bookmarks();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->content(), "Pack my box");
  EXPECT_EQ(stored[0]->pagePath(), "/ch1.htm");
  EXPECT_EQ(stored[0]->file(), record);
  EXPECT_FALSE(context()->hasChanges());
  std::string id = *stored[0]->id();
  ASSERT_EQ(screen->bookmarkMarks().count(id), 1u);
  auto mark = screen->bookmarkMarks().at(id);
  EXPECT_EQ(mark->alpha(), 0.5);

  // Bounced: the page scrolls the mark to the middle of the screen, and the mark grows and settles.
  double expected = std::max(0.0, mark->frame().origin.y - screen->view()->bounds().size.height / 2);
  screen->bounceBookmark(stored[0]);
  EXPECT_EQ(screen->chmWebView()->scrollView()->contentOffset(), (ui::Point{0, expected}));
  // After 0.7 s the animation has ended: the mark is back at its normal size and has settled at
  // alpha 0.75 instead of 0.5.
  advance(0.7);
  EXPECT_EQ(mark->alpha(), 0.75);
  EXPECT_EQ(mark->transform(), ui::AffineTransform::identity());

  // Tapping the mark opens a sheet titled with the bookmark's content, offering to delete it.
  mark->simulateTap();
  runTurn();
  auto sheet = presentedAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Pack my box");
  ASSERT_TRUE(tapInAlert("Delete Bookmark"));
  runTurn();
  EXPECT_TRUE(bookmarks().empty());
  EXPECT_TRUE(screen->bookmarkMarks().empty());
  EXPECT_EQ(mark->superview(), nullptr);
}

TEST_F(HighlightsTest, ActionsOnAHighlightTheStoreNoLongerHasDoNothing) {
  auto highlight = addHighlight("A", 0, 4, 2, "note", std::chrono::system_clock::now());
  openPage();
  screen->setSelectedAnnotation(highlight);
  // The highlight is deleted while still selected, so each action that follows must find it gone
  // and do nothing.
  context()->deleteObject(highlight);
  context()->save();
  runTurn();
  screen->updateAnnotationType(4);
  screen->deleteAnnotation(highlight);
  screen->takeNote(nullptr);
  screen->shareObject(highlight);
  runTurn();
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_FALSE(screen->selectedAnnotation());
  // The type change on the gone highlight was not remembered as the last style.
  EXPECT_NE(CHMPreferences().lastAnnotationType(), 4);
}

TEST_F(HighlightsTest, CopyingAHighlightPutsItsTextAndNoteOnThePasteboardAndShareHandsBoth) {
  auto noted = addHighlight("A", 0, 4, 0, "why", std::chrono::system_clock::now());
  auto plain = addHighlight("B", 10, 14, 0, "", std::chrono::system_clock::now());
  openPage();
  struct Case {
    std::shared_ptr<CHMAnnotation> highlight;
    std::string copied;
    std::vector<std::string> shared;
  };
  // With a note, the copy is the text, a newline and the note, and share hands two items: the
  // content, then the note after a dashed line. Without a note, both are just the text.
  const Case cases[] = {
      {noted, "text A\nwhy", {"Content:\ntext A\n", "---------------------\n\nNote:\nwhy\n"}},
      {plain, "text B", {"text B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copied);
    screen->shareObject(c.highlight);
    runTurn();
    auto sheet = presentedAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message(), c.highlight->content());
    ASSERT_TRUE(tapInAlert("Copy"));
    runTurn();
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), c.copied);

    screen->shareObject(c.highlight);
    runTurn();
    ASSERT_TRUE(tapInAlert("Share…"));
    runTurn();
    auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(share);
    std::vector<std::string> items;
    for (const auto& item : share->activityItems()) items.push_back(std::get<std::string>(item));
    EXPECT_EQ(items, c.shared);
    // Closes the share sheet so the next case starts with nothing presented.
    share->finishWithActivity(std::nullopt, false);
    advance(1);
  }
  // A range alone has no Copy.
  screen->shareObject(range(0, 4, "text"));
  runTurn();
  ASSERT_TRUE(presentedAlert());
  EXPECT_FALSE(tapInAlert("Copy"));
}

TEST_F(HighlightsTest, ATapOnANoteMarkOpensTheNoteEditorOnItsHighlight) {
  auto noted = addHighlight("A", 0, 4, 0, "why", std::chrono::system_clock::now());
  openPage();
  ASSERT_EQ(screen->annotationNoteMarks().count("A"), 1u);
  screen->annotationNoteMarks().at("A")->simulateTap();
  advance(1);
  EXPECT_EQ(screen->selectedAnnotation(), noted);
  // The editor is presented inside a navigation controller as a form sheet, opened on the tapped
  // mark's highlight.
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  auto editor = std::dynamic_pointer_cast<CHMEditNoteViewController>(stack->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->annotation(), noted);
}

TEST_F(HighlightsTest, TheLookUpSheetFindsInThePageOrHandsTheTextEncodedToTheWeb) {
  openPage();
  std::string text = "a&b+c=d#e f/g";
  page.selectedText = text;
  page.selectionRange = rangeDictionary(0, 13, "");
  auto lookUp = screen->searchActionWithDOMTextRange(nullptr);
  EXPECT_EQ(lookUp->imageName(), "magnifyingglass");
  EXPECT_EQ(lookUp->title(), "");
  const std::string web[] = {"Google", "Wikipedia"};
  for (const auto& service : web) {
    lookUp->perform();
    runTurn();
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), text);
    ASSERT_TRUE(tapInAlert(service));
    runTurn();
  }
  ASSERT_EQ(opened.size(), 2u);
  // The search query escapes &, +, =, #, space and /. The wiki path keeps &, +, = and / and
  // escapes only # and space.
  EXPECT_EQ(opened[0], "https://www.google.com/search?q=a%26b%2Bc%3Dd%23e%20f%2Fg");
  EXPECT_TRUE(opened[1].ends_with(".m.wikipedia.org/wiki/a&b+c=d%23e%20f/g")) << opened[1];

  // Find In Page gives the text to the web view's find interaction, with the navigator shown and
  // replace hidden.
  lookUp->perform();
  runTurn();
  ASSERT_TRUE(tapInAlert("Find In Page"));
  runTurn();
  auto find = screen->chmWebView()->findInteraction();
  ASSERT_TRUE(find);
  EXPECT_EQ(find->searchText(), text);
  EXPECT_TRUE(find->isFindNavigatorVisible());
  EXPECT_FALSE(find->isShowingReplace());
}

TEST(HighlightsLookUp, TheLanguageOfLookUpsIsTheFirstPreferredLanguagesCode) {
  struct Case {
    const char* language;
    std::string code;
  };
  const Case cases[] = {{"pt_BR.UTF-8", "pt"}, {"fil_PH", "fil"}, {"de.UTF-8", "de"}, {"zh-Hant", "zh"},
                        {"C", "en"}, {"POSIX", "en"}};
  const char* saved[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> before;
  for (const char* name : saved) before.push_back(getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
  // Each case clears all four locale variables and sets only LC_ALL. The expected code is the part
  // before "_", "." or "-", and C and POSIX give "en".
  for (const auto& c : cases) {
    for (const char* name : saved) unsetenv(name);
    setenv("LC_ALL", c.language, 1);
    EXPECT_EQ(CHMPageViewController::lookUpLanguageCode(), c.code) << c.language;
  }
  // Restores each variable as it was, or unsets it, so later tests see the environment unchanged.
  for (std::size_t i = 0; i < std::size(saved); ++i) {
    if (before[i]) setenv(saved[i], before[i]->c_str(), 1);
    else unsetenv(saved[i]);
  }
}

TEST(HighlightsTitle, ShortTitlesAreTrimmedAndLongOnesCutAt40UnitsOutsideASurrogatePair) {
  std::string forty(40, 'a');
  std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string text, title;
  };
  // Whitespace is trimmed, and up to 40 UTF-16 units are kept whole. Anything longer is cut at 40
  // units with an ellipsis added. After 39 a's, the two-unit character would take units 40 and 41,
  // so it is dropped. After 38 a's, it ends exactly at unit 40 and is kept.
  const Case cases[] = {
      {"  \n word \t\n", "word"},
      {forty, forty},
      {forty + "b", forty + "…"},
      {std::string(39, 'a') + emoji + "tail", std::string(39, 'a') + "…"},
      {std::string(38, 'a') + emoji + "tail", std::string(38, 'a') + emoji + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(CHMPageViewController::titleTrimmedFromString(c.text), c.title) << c.text;
}

}  // namespace
}  // namespace reading_testing
