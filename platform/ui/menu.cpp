/*
 * Makes actions and menus, lists what a menu shows, finds inner menus, and edits trees by copying.
 * Edits never change a menu in place: withSibling copies only the menus on the path down to the
 * target and shares every other child with the old tree, and the builder then swaps its root for
 * the copy.
 */
#include "platform/ui/menu.h"

namespace ui {

std::shared_ptr<Action> Action::actionWithTitle(std::string title, std::string imageName, std::string identifier,
                                                Handler handler, unsigned attributes) {
  return std::make_shared<Action>(std::move(title), std::move(imageName), std::move(identifier), std::move(handler),
                                  attributes);
}

std::shared_ptr<Action> Action::actionWithTitle(std::string title, std::shared_ptr<Image> image, std::string identifier,
                                                Handler handler, unsigned attributes) {
  return std::make_shared<Action>(std::move(title), std::move(image), std::move(identifier), std::move(handler), attributes);
}

bool Action::perform() {
  // A disabled action neither runs nor reports success; an enabled one without a handler still
  // answers true.
  if (!isEnabled()) return false;
  // shared_from_this needs the action to be owned by a shared_ptr when it is performed.
  if (handler_) handler_(shared_from_this());
  return true;
}

std::shared_ptr<Menu> Menu::menuWithTitle(std::string title, std::string imageName, std::string identifier,
                                          unsigned options, std::vector<std::shared_ptr<MenuElement>> children) {
  return std::make_shared<Menu>(std::move(title), std::move(imageName), std::move(identifier), options,
                                std::move(children));
}

std::vector<std::shared_ptr<Action>> Menu::shownActions() const {
  std::vector<std::shared_ptr<Action>> actions;
  for (const auto& child : children_) {
    // Only inline menus are opened, recursively; elements that are neither actions nor menus are
    // skipped.
    if (auto action = std::dynamic_pointer_cast<Action>(child)) actions.push_back(action);
    else if (auto menu = std::dynamic_pointer_cast<Menu>(child); menu && menu->displaysInline())
      for (auto& inner : menu->shownActions()) actions.push_back(std::move(inner));
  }
  return actions;
}

std::shared_ptr<const Menu> Menu::findMenu(const std::string& identifier) const {
  if (identifier_ == identifier) return shared_from_this();
  for (const auto& child : children_) {
    auto menu = std::dynamic_pointer_cast<Menu>(child);
    // Depth first: a match inside an earlier child wins over any match in a later one.
    if (auto found = menu ? menu->findMenu(identifier) : nullptr) return found;
  }
  return nullptr;
}

std::shared_ptr<Menu> Menu::menuByReplacingChildren(std::vector<std::shared_ptr<MenuElement>> children) const {
  // The copy keeps title, image, identifier and options; the original menu and its children list
  // are untouched.
  auto copy = std::make_shared<Menu>(*this);
  copy->children_ = std::move(children);
  return copy;
}

namespace {

// The tree with the menu placed beside the one with the identifier; none when it is not below `root`.
std::shared_ptr<Menu> withSibling(const Menu& root, const std::shared_ptr<Menu>& menu, const std::string& identifier,
                                  bool after) {
  std::vector<std::shared_ptr<MenuElement>> children;
  bool placed = false;
  for (const auto& child : root.children()) {
    auto inner = std::dynamic_pointer_cast<Menu>(child);
    if (!placed && inner && inner->identifier() == identifier) {
      if (!after) children.push_back(menu);
      children.push_back(child);
      if (after) children.push_back(menu);
      placed = true;
    } else if (auto changed = !placed && inner ? withSibling(*inner, menu, identifier, after) : nullptr) {
      children.push_back(changed);
      placed = true;
    } else {
      children.push_back(child);
    }
  }
  // Example: root children [A, B], the identifier of B, after: a root copy with [A, B, menu]. With
  // no match, none.
  return placed ? root.menuByReplacingChildren(std::move(children)) : nullptr;
}

}  // namespace

void MenuBuilder::insertSiblingMenuBeforeMenuForIdentifier(std::shared_ptr<Menu> menu, const std::string& identifier) {
  insertSibling(std::move(menu), identifier, false);
}

void MenuBuilder::insertSiblingMenuAfterMenuForIdentifier(std::shared_ptr<Menu> menu, const std::string& identifier) {
  insertSibling(std::move(menu), identifier, true);
}

void MenuBuilder::insertSibling(std::shared_ptr<Menu> menu, const std::string& identifier, bool after) {
  if (!root_ || !menu) return;
  // Without a match the root stays the same object.
  if (auto changed = withSibling(*root_, menu, identifier, after)) root_ = changed;
}

}  // namespace ui
