/*
 * Keeps the find navigator's state, drives the view's finder and reports changes through
 * didChange. Every new search or dismissal bumps a generation, so that answers still arriving for
 * an older search are not counted, though their completions still run.
 */
#include "platform/ui/find_interaction.h"

namespace ui {

std::shared_ptr<FindInteraction> FindInteraction::initWithFinder(Finder finder) {
  return std::make_shared<FindInteraction>(std::move(finder));
}

void FindInteraction::setSearchText(std::string text) {
  // When setProperty reports no change nothing happens. A new text is searched only while the
  // navigator shows; otherwise it waits for the next presentation.
  if (setProperty(searchText_, std::move(text), "searchText") && navigatorVisible_) searchFromStart();
}

void FindInteraction::presentFindNavigatorShowingReplace(bool showingReplace) {
  showingReplace_ = showingReplace;
  navigatorVisible_ = true;
  // Also when it was shown already: the presenter takes the search text anew.
  didChange("findNavigatorVisible");
  searchFromStart();
}

void FindInteraction::dismissFindNavigator() {
  if (!setProperty(navigatorVisible_, false, "findNavigatorVisible")) return;
  // The new generation stops late answers to the hidden search from being counted.
  ++generation_;
  if (finder_.finish) finder_.finish();
}

void FindInteraction::searchFromStart() {
  ++generation_;
  answeredFinds_ = 0;
  if (finder_.finish) finder_.finish();
  // Old matches are unmarked first; an empty text leaves nothing marked and the count at zero.
  if (!searchText_.empty() && finder_.search) finder_.search(searchText_, counted(nullptr));
}

void FindInteraction::findNext(Completion completion) { move(false, std::move(completion)); }

void FindInteraction::findPrevious(Completion completion) { move(true, std::move(completion)); }

void FindInteraction::move(bool backwards, Completion completion) {
  if (!navigatorVisible_ || searchText_.empty() || !finder_.move) return;
  finder_.move(backwards, counted(std::move(completion)));
}

FindInteraction::Completion FindInteraction::counted(Completion completion) {
  std::weak_ptr<FindInteraction> weak = sharedAs<FindInteraction>();
  // Holds the interaction weakly: a finder that answers after the interaction is gone still runs
  // the caller's completion, but counts nothing.
  return [weak, generation = generation_, completion = std::move(completion)](bool found) {
    auto self = weak.lock();
    if (self && self->generation_ == generation) {
      ++self->answeredFinds_;
      self->didChange("answeredFinds");
    }
    if (completion) completion(found);
  };
}

}  // namespace ui
