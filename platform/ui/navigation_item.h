#pragma once
// What a controller shows in a navigation bar while it is on top: a title or a title view, the bar
// items on either side and a prompt. The navigation bar that shows it (a later container) observes it.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/model_object.h"

namespace ui {

class SearchController;
class View;

class NavigationItem : public ModelObject {
 public:
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;
  NavigationItem() = default;

  std::string className() const override { return "UINavigationItem"; }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { setProperty(title_, std::move(title), "title"); }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view) { setProperty(titleView_, std::move(view), "titleView"); }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string prompt) { setProperty(prompt_, std::move(prompt), "prompt"); }

  // Outermost first (the left items from the left edge, the right items from the right edge).
  const Items& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(Items items, bool animated = false) { setProperty(left_, std::move(items), "leftBarButtonItems"); }
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
    setLeftBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
  }
  const Items& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(Items items, bool animated = false) { setProperty(right_, std::move(items), "rightBarButtonItems"); }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
    setRightBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
  }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { setProperty(hidesBackButton_, hides, "hidesBackButton"); }
  // The search bar shown with the navigation bar, and whether it hides when the content scrolls.
  const std::shared_ptr<SearchController>& searchController() const { return searchController_; }
  void setSearchController(std::shared_ptr<SearchController> controller) {
    setProperty(searchController_, std::move(controller), "searchController");
  }
  bool hidesSearchBarWhenScrolling() const { return hidesSearchBarWhenScrolling_; }
  void setHidesSearchBarWhenScrolling(bool hides) { setProperty(hidesSearchBarWhenScrolling_, hides, "hidesSearchBarWhenScrolling"); }

 private:
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::string prompt_;
  Items left_, right_;
  bool hidesBackButton_ = false;
  std::shared_ptr<SearchController> searchController_;
  bool hidesSearchBarWhenScrolling_ = true;
};

}  // namespace ui
