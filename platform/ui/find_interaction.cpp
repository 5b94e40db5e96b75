#include "platform/ui/find_interaction.h"

namespace ui {

std::shared_ptr<FindInteraction> FindInteraction::initWithFinder(Finder finder) {
  return std::make_shared<FindInteraction>(std::move(finder));
}

void FindInteraction::presentFindNavigatorShowingReplace(bool showingReplace) {
  showingReplace_ = showingReplace;
  navigatorVisible_ = true;
  // Also when it was shown already: the presenter takes the search text anew.
  didChange("findNavigatorVisible");
  findNext();
}

void FindInteraction::dismissFindNavigator() { setProperty(navigatorVisible_, false, "findNavigatorVisible"); }

void FindInteraction::findNext() {
  if (finder_ && !searchText_.empty()) finder_(searchText_, false);
}

void FindInteraction::findPrevious() {
  if (finder_ && !searchText_.empty()) finder_(searchText_, true);
}

}  // namespace ui
