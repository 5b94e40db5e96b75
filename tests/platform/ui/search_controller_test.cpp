/*
 * Drives a search controller and a standalone search bar through simulated typing, deletion,
 * return and cancel, and checks the exact order of the callbacks each reports. One Listener plays
 * results updater, controller delegate and bar delegate at once, so each test compares a single
 * ordered log of short strings. The controller test wires the listener into the controller before
 * the window is shown. The standalone test gives the bar the listener directly and also checks
 * that program-made changes and a bar that takes no touches report nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/navigation_item.h"
#include "platform/ui/search_controller.h"
#include "tests/support/ui_test.h"

namespace {

// Implements all three listener interfaces so callbacks from controller and bar land in one events
// vector in arrival order; tests clear it between phases.
struct Listener : ui::SearchResultsUpdating, ui::SearchControllerDelegate, ui::SearchBarDelegate {
  std::vector<std::string> events;
  void updateSearchResultsForSearchController(ui::SearchController& c) override {
    // Appends ' inactive' when the controller is no longer active, which tells the update sent
    // during dismissal apart from those sent while active.
    events.push_back("update '" + c.searchBar()->text() + "'" + (c.isActive() ? "" : " inactive"));
  }
  void willPresentSearchController(ui::SearchController&) override { events.push_back("will present"); }
  void didPresentSearchController(ui::SearchController&) override { events.push_back("did present"); }
  void willDismissSearchController(ui::SearchController&) override { events.push_back("will dismiss"); }
  void didDismissSearchController(ui::SearchController&) override { events.push_back("did dismiss"); }

  void searchBarTextDidBeginEditing(ui::SearchBar&) override { events.push_back("begin"); }
  void searchBarTextDidEndEditing(ui::SearchBar&) override { events.push_back("end"); }
  void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override { events.push_back("text '" + text + "'"); }
  void searchBarSearchButtonClicked(ui::SearchBar&) override { events.push_back("search"); }
  void searchBarCancelButtonClicked(ui::SearchBar&) override { events.push_back("cancel"); }
};

class SearchTest : public testing_support::UITest {
 protected:
  // One object, passed to every shared-pointer setter, so all roles write into the same events
  // vector.
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(SearchTest, TheControllerIsActiveFromTheFirstEditToTheCancelButtonAndUpdatesOnEveryChange) {
  auto screen = ui::ViewController::init();
  auto search = ui::SearchController::initWithSearchResultsController(nullptr);
  search->setSearchResultsUpdater(listener);
  search->setDelegate(listener);
  screen->navigationItem()->setSearchController(search);
  auto window = showInWindow(screen);
  screen->view()->addSubview(search->searchBar());

  // Typing begins editing, which activates the controller: the log shows presentation, then an
  // update with the still-empty text, then a single update once 'ab' is in, not one per character.
  search->searchBar()->simulateTyping("ab");
  EXPECT_TRUE(search->isActive());
  EXPECT_TRUE(search->searchBar()->showsCancelButton());
  // One delete sends another update, now with 'a'.
  search->searchBar()->simulateDeleteBackward();
  // Cancel dismisses; the update between will dismiss and did dismiss already sees empty text and
  // an inactive controller.
  search->searchBar()->simulateCancelButtonClick();
  EXPECT_EQ(listener->events, (std::vector<std::string>{"will present", "did present", "update ''", "update 'ab'", "update 'a'",
                                                         "will dismiss", "update '' inactive", "did dismiss"}));
  EXPECT_FALSE(search->isActive());
  EXPECT_FALSE(search->searchBar()->isEditing());

  // Made active by the program: the results are updated at once.
  listener->events.clear();
  search->setActive(true);
  // The update carries the empty text left by the earlier cancel.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"will present", "did present", "update ''"}));
}

TEST_F(SearchTest, AStandaloneBarTellsItsOwnDelegateOfTheUsersEditsOnly) {
  auto screen = ui::ViewController::init();
  auto bar = ui::SearchBar::initWithFrame(ui::Rect::make(0, 0, 320, 44));
  bar->setDelegate(listener);
  bar->setPlaceholder("Search Whole Document");
  screen->navigationItem()->setTitleView(bar);
  auto window = showInWindow(screen);
  screen->view()->addSubview(bar);

  // No 'text' event is logged for 'kept'; the clear that follows is a user edit and logs text ''
  // even before editing begins.
  bar->setText("kept");  // the program's own change
  bar->simulateClear();
  // The whole typed string arrives in one text event, as with 'ab' in the controller test.
  bar->simulateTyping("\xF0\x9F\x98\x80x");  // an emoji (two UTF-16 units) and a letter
  // The first delete removes the letter and the second removes the whole emoji at once, leaving
  // ''.
  bar->simulateDeleteBackward();
  bar->simulateDeleteBackward();
  // Return in the bar's own text field reaches the bar delegate as 'search'; 'end' is logged only
  // as the last event, after the resign.
  bar->searchTextField()->simulateReturn();
  bar->simulateCancelButtonClick();
  bar->resignFirstResponder();
  EXPECT_EQ(listener->events, (std::vector<std::string>{"text ''", "begin", "text '\xF0\x9F\x98\x80x'", "text '\xF0\x9F\x98\x80'",
                                                         "text ''", "search", "cancel", "end"}));

  // A bar that takes no touches takes no typing.
  listener->events.clear();
  // With interaction off, typing is dropped entirely: no events, and the text stays as the
  // deletions left it.
  bar->setUserInteractionEnabled(false);
  bar->setAlpha(0.5);
  bar->simulateTyping("z");
  EXPECT_TRUE(listener->events.empty());
  EXPECT_EQ(bar->text(), "");
}

}  // namespace
