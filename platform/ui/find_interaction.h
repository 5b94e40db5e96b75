#pragma once
// Find in a view's content: the find navigator (the desktop's find bar) with its search text, shown
// and hidden through the model so that the presenter mirrors it and tests read it. Searching is the
// view's own: it hands the interaction a finder. A text searched while the navigator shows is searched
// from the content's start, so its first match becomes the current one; moves go from there.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/interaction.h"

namespace ui {

class FindInteraction : public Interaction {
 public:
  // Whether a match became the current (selected) one.
  using Completion = std::function<void(bool found)>;
  // What the view does for the navigator. Each search and move answers through its completion.
  struct Finder {
    // Marks the text's matches and makes the first one current.
    std::function<void(const std::string& text, Completion)> search;
    // The next (or previous) match of the text searched last becomes current, wrapping around.
    std::function<void(bool backwards, Completion)> move;
    // Unmarks the matches.
    std::function<void()> finish;
  };

  static std::shared_ptr<FindInteraction> initWithFinder(Finder finder);
  explicit FindInteraction(Finder finder) : finder_(std::move(finder)) {}
  std::string className() const override { return "UIFindInteraction"; }

  // Empty for none.
  const std::string& searchText() const { return searchText_; }
  // While the navigator shows: the text is searched (an empty one unmarks the matches).
  void setSearchText(std::string text);

  // Shows the navigator (the replace field only when asked for) and searches its text: its first
  // match becomes current. Shown already, the presenter takes the text anew.
  void presentFindNavigatorShowingReplace(bool showingReplace);
  // Hides the navigator and unmarks the matches; the text stays.
  void dismissFindNavigator();
  bool isFindNavigatorVisible() const { return navigatorVisible_; }
  bool isShowingReplace() const { return showingReplace_; }

  // Nothing without a text or while the navigator is hidden.
  void findNext(Completion completion = nullptr);
  void findPrevious(Completion completion = nullptr);

  // How many searches and moves of the text searched last the finder has answered.
  std::size_t answeredFinds() const { return answeredFinds_; }

 private:
  void searchFromStart();
  void move(bool backwards, Completion completion);
  Completion counted(Completion completion);

  Finder finder_;
  std::string searchText_;
  bool navigatorVisible_ = false;
  bool showingReplace_ = false;
  std::size_t answeredFinds_ = 0;
  // Answers for a text searched before the last search are not counted.
  std::size_t generation_ = 0;
};

}  // namespace ui
