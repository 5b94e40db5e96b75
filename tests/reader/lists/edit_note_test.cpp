/*
 * Tests the editor for a highlight's note. The EditNote fixture presents it full screen inside a
 * navigation controller over a plain root screen in a window it keeps. finish taps the right bar
 * item and advances one step, which must leave the root with nothing presented. The tests cover
 * how Done trims and stores the note, an edit that outlives a store replacement, how the quote
 * band and the text view are laid out around the keyboard, and the saw-tooth outline of the band.
 */
#include <gtest/gtest.h>

#include "filelib/wpjfm_data_center.h"
#include "platform/store/context.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/chm_edit_note_view_controller.h"
#include "tests/reader/lists/reading_session.h"

namespace {

using lists_testing::ReadingSession;

class EditNote : public ReadingSession {
 protected:
  // The editor presented over a root screen in a window of the size.
  std::shared_ptr<CHMEditNoteViewController> present(const std::shared_ptr<CHMAnnotation>& highlight, ui::Size size = {600, 800}) {
    root = ui::ViewController::init();
    window = showInWindow(root, size);
    auto editor = CHMEditNoteViewController::initWithAnnotation(highlight);
    auto navigation = ui::NavigationController::initWithRootViewController(editor);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Presenting without animation and running one turn lets the text view become first responder
    // before the test reads it.
    root->present(navigation, false);
    runTurn();
    return editor;
  }
  void finish(const std::shared_ptr<CHMEditNoteViewController>& editor) {
    editor->navigationItem()->rightBarButtonItem()->simulateTap();
    advance(1);
    EXPECT_FALSE(root->presentedViewController());
  }
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::Window> window;
};

TEST_F(EditNote, DoneStoresTheTrimmedNoteOrNoneAndTheTitleFollows) {
  auto highlight = addHighlight(record, "/ch1.htm", " quoted text\n", "old note", 0, 1);
  save();
  auto editor = present(highlight);
  EXPECT_EQ(editor->title(), "Edit Note");
  EXPECT_EQ(editor->textView()->text(), "old note");
  EXPECT_TRUE(editor->textView()->isFirstResponder());
  // All 8 characters of "old note" become whitespace only. Done then stores no note at all rather
  // than an empty one, and saves at once.
  editor->textView()->simulateReplace({0, 8}, " \n  \t\n");
  finish(editor);
  EXPECT_FALSE(highlight->note());
  EXPECT_FALSE(context()->hasChanges());  // saved

  editor = present(highlight);
  // Once the note is gone the title reads "Add Note" instead of "Edit Note".
  EXPECT_EQ(editor->title(), "Add Note");
  // Leading and trailing spaces and newlines are trimmed, and the inner space is kept: "a new
  // note".
  editor->textView()->simulateTyping("\n  a new note \n");
  finish(editor);
  EXPECT_EQ(highlight->note(), "a new note");
}

TEST_F(EditNote, ANoteBeingEditedWhenTheStoreIsReplacedGoesToTheNewStore) {
  auto highlight = addHighlight(record, "/ch1.htm", "quote", std::nullopt, 0, 1);
  save();
  auto editor = present(highlight);
  editor->textView()->simulateTyping("kept");
  // The store is replaced while the editor holds the old highlight. Done must write to the new
  // store, where the highlight is fetched again as a different object that carries the note.
  WPJFMDataCenter::sharedCenter()->resetMainManagedObjectContext();
  finish(editor);
  auto again = CHMAnnotation::annotationByID("H-quote");
  ASSERT_TRUE(again);
  EXPECT_NE(again, highlight);
  EXPECT_EQ(again->note(), "kept");
  EXPECT_FALSE(context()->hasChanges());
}

TEST_F(EditNote, TheQuoteSitsInItsBandAndTheNoteEndsWhereTheKeyboardBegins) {
  struct Case {
    int type;
    bool underlined;
    ui::Color ground;
  };
  // Type 2 fills the band with its own colour. Type 5 is shown underlined on white.
  for (const Case& c : {Case{2, false, CHMAnnotation::colorForType(2, false)}, Case{5, true, ui::Color::whiteColor()}}) {
    auto editor = present(addHighlight(record, "/ch1.htm", "  quote " + std::to_string(c.type), std::nullopt, c.type, 1));
    const auto& label = *editor->label();
    // The label drops the quote's leading spaces.
    EXPECT_EQ(label.text(), "quote " + std::to_string(c.type));
    EXPECT_EQ(label.lineBreakMode(), ui::LineBreakMode::ByTruncatingMiddle);
    EXPECT_EQ(label.attributedText().attributesAtIndex(0).underlineStyle == ui::UnderlineStyle::Single, c.underlined);
    EXPECT_EQ(label.backgroundColor(), c.ground);
    EXPECT_EQ(editor->wrapperView()->fillColor(), c.ground);

    // One line (17 points at 1.2) at 10, 5 in a band as wide as the view, 15 points taller.
    double line = std::ceil(label.font()->lineHeight());
    // The label is inset 10 on each side: 600 − 2 × 10 = 580.
    EXPECT_EQ(label.frame(), ui::Rect::make(10, 5, 580, line));
    EXPECT_EQ(editor->wrapperView()->frame(), ui::Rect::make(0, 0, 600, line + 15));
    EXPECT_EQ(editor->wrapperView()->path(), CHMLabelWrapperView::outlineForSize({600, line + 15}));

    // The desktop's keyboard frame is zero-height at the window's bottom; a taller one moves the end.
    auto view = editor->view();
    auto bottomOfWindow = [&](double y) { return view->convertPointFromView({0, y}, nullptr).y; };
    // The text view starts 10 points below the label's line and runs to the window's bottom,
    // converted into the view's coordinates.
    EXPECT_EQ(editor->textView()->frame(), ui::Rect::make(0, line + 10, 600, bottomOfWindow(800) - line - 10));
    base::Dictionary frame{{"x", 0.0}, {"y", 500.0}, {"width", 600.0}, {"height", 300.0}};
    base::NotificationCenter::defaultCenter().post(ui::kKeyboardWillChangeFrameNotification, nullptr,
                                                   {{ui::kKeyboardFrameEndUserInfoKey, base::Value(frame)}});
    // A 300-point keyboard at y 500 in the 800-point window moves the text view's end up to 500,
    // while its top stays put.
    EXPECT_EQ(editor->textView()->frame().maxY(), bottomOfWindow(500));
    EXPECT_EQ(editor->textView()->frame().minY(), line + 10);
    EXPECT_EQ(editor->navigationController()->navigationBar()->backgroundColor(), ui::Color::whiteColor());
    finish(editor);
  }
}

TEST(LabelWrapperView, TheOutlineHasASawToothBottomEdgeFromTheRight) {
  using P = ui::Point;
  std::vector<P> points;
  for (const auto& e : CHMLabelWrapperView::outlineForSize({12.5, 30}).elements)
    if (e.kind != ui::BezierPath::Element::Kind::Close) points.push_back(e.point);
  // 12.5 wide: 12 / 5 + 1 = 3 teeth points.
  EXPECT_EQ(points, (std::vector<P>{{0, 0}, {12.5, 0}, {12.5, 25}, {12.5, 25}, {7.5, 30}, {2.5, 25}, {0, 25}}));
  EXPECT_EQ(CHMLabelWrapperView::outlineForSize({12.5, 30}).elements.back().kind, ui::BezierPath::Element::Kind::Close);

  // A plain wrapper view fills white, and its path follows the frame's size.
  CHMLabelWrapperView view;
  view.setFrame(ui::Rect::make(0, 0, 40, 20));
  EXPECT_EQ(view.fillColor(), ui::Color::whiteColor());
  EXPECT_EQ(view.path(), CHMLabelWrapperView::outlineForSize({40, 20}));
}

}  // namespace
