#pragma once
// Searching a screen's content through a search bar: the controller becomes active when the user
// starts editing the bar (or is made active), tells its results updater of every change of the text
// while active, and ends with the cancel button (or when made inactive), emptying the text. Its
// delegate hears of presenting and dismissing; its results may show in a screen of their own or, with
// none, in the screen that installed it.
#include <memory>

#include "platform/ui/search_bar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class SearchController;

class SearchResultsUpdating {
 public:
  virtual ~SearchResultsUpdating() = default;
  virtual void updateSearchResultsForSearchController(SearchController&) = 0;
};

class SearchControllerDelegate {
 public:
  virtual ~SearchControllerDelegate() = default;
  virtual void willPresentSearchController(SearchController&) {}
  virtual void didPresentSearchController(SearchController&) {}
  virtual void willDismissSearchController(SearchController&) {}
  virtual void didDismissSearchController(SearchController&) {}
};

class SearchController : public ViewController {
 public:
  // None: the results show in the screen that installs the controller.
  static std::shared_ptr<SearchController> initWithSearchResultsController(std::shared_ptr<ViewController> results);
  explicit SearchController(std::shared_ptr<ViewController> results = nullptr);
  ~SearchController() override;
  std::string className() const override { return "UISearchController"; }

  const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ViewController>& searchResultsController() const { return results_; }
  std::shared_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
  void setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater) { updater_ = std::move(updater); }
  std::shared_ptr<SearchControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isActive() const { return active_; }
  // Becoming active shows the cancel button and updates the results; ending empties the text, lets
  // go of the focus and updates the results once more.
  void setActive(bool active);
  bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
  void setObscuresBackgroundDuringPresentation(bool obscures) {
    setProperty(obscuresBackground_, obscures, "obscuresBackgroundDuringPresentation");
  }
  bool hidesNavigationBarDuringPresentation() const { return hidesNavigationBar_; }
  void setHidesNavigationBarDuringPresentation(bool hides) {
    setProperty(hidesNavigationBar_, hides, "hidesNavigationBarDuringPresentation");
  }

 private:
  friend class SearchBar;
  friend struct SearchBar::FieldDelegate;
  void searchBarDidBeginEditing() { setActive(true); }
  void searchBarTextDidChangeByUser();
  void searchBarCancelButtonClicked() { setActive(false); }
  void updateResults();

  std::shared_ptr<ViewController> results_;
  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<SearchResultsUpdating> updater_;
  std::weak_ptr<SearchControllerDelegate> delegate_;
  bool active_ = false;
  bool obscuresBackground_ = true, hidesNavigationBar_ = true;
};

}  // namespace ui
