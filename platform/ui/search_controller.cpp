/*
 * Drives the search controller's active state from its bar's events: beginning to edit activates
 * it, a text change updates the results (activating first when inactive), and the cancel button
 * deactivates it. The bar keeps a plain pointer back to the controller, set at construction and
 * cleared on destruction.
 */
#include "platform/ui/search_controller.h"

namespace ui {

std::shared_ptr<SearchController> SearchController::initWithSearchResultsController(std::shared_ptr<ViewController> results) {
  return std::make_shared<SearchController>(std::move(results));
}

SearchController::SearchController(std::shared_ptr<ViewController> results)
    : results_(std::move(results)), searchBar_(std::make_shared<SearchBar>()) {
  searchBar_->owner_ = this;
}

SearchController::~SearchController() { searchBar_->owner_ = nullptr; }

void SearchController::updateResults() {
  if (auto updater = searchResultsUpdater()) updater->updateSearchResultsForSearchController(*this);
}

void SearchController::setActive(bool active) {
  if (active == active_) return;
  // Taken before any delegate call, so the members used after each call stay alive until the
  // method returns.
  [[maybe_unused]] auto self = sharedAs<SearchController>();  // the delegate may let go of it
  auto d = delegate();
  if (active) {
    if (d) d->willPresentSearchController(*this);
    setProperty(active_, true, "active");
    searchBar_->setShowsCancelButton(true, true);
    if (d) d->didPresentSearchController(*this);
    updateResults();
    return;
  }
  if (d) d->willDismissSearchController(*this);
  setProperty(active_, false, "active");
  // Emptied before the results update, so the updater sees empty text on dismissal.
  searchBar_->setText("");
  searchBar_->setShowsCancelButton(false, true);
  searchBar_->resignFirstResponder();
  updateResults();
  if (d) d->didDismissSearchController(*this);
}

void SearchController::searchBarTextDidChangeByUser() {
  // A change while inactive activates, and setActive already updates the results, so the updater
  // hears of it once, not twice.
  if (!active_) setActive(true);
  else updateResults();
}

}  // namespace ui
