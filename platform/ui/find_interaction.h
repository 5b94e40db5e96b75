#pragma once
// Find in a view's content: the find navigator (the desktop's find bar) with its search text, shown
// and hidden through the model so that the presenter mirrors it and tests read it. Searching is the
// view's own: it hands the interaction a finder.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/interaction.h"

namespace ui {

class FindInteraction : public Interaction {
 public:
  // Finds the text forwards or backwards in the view's content, moving to (and selecting) the match.
  using Finder = std::function<void(const std::string& text, bool backwards)>;

  static std::shared_ptr<FindInteraction> initWithFinder(Finder finder);
  explicit FindInteraction(Finder finder) : finder_(std::move(finder)) {}
  std::string className() const override { return "UIFindInteraction"; }

  const std::string& searchText() const { return searchText_; }
  void setSearchText(std::string text) { setProperty(searchText_, std::move(text), "searchText"); }

  // Shows the navigator (the replace field only when asked for) and moves to the first match of the
  // search text, if there is one.
  void presentFindNavigatorShowingReplace(bool showingReplace);
  void dismissFindNavigator();
  bool isFindNavigatorVisible() const { return navigatorVisible_; }
  bool isShowingReplace() const { return showingReplace_; }

  void findNext();
  void findPrevious();

 private:
  Finder finder_;
  std::string searchText_;
  bool navigatorVisible_ = false;
  bool showingReplace_ = false;
};

}  // namespace ui
