#include "platform/ui/menu.h"

namespace ui {

std::shared_ptr<Action> Action::actionWithTitle(std::string title, std::string imageName, std::string identifier,
                                                Handler handler, unsigned attributes) {
  return std::make_shared<Action>(std::move(title), std::move(imageName), std::move(identifier), std::move(handler),
                                  attributes);
}

bool Action::perform() {
  if (!isEnabled()) return false;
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
    if (auto action = std::dynamic_pointer_cast<Action>(child)) actions.push_back(action);
    else if (auto menu = std::dynamic_pointer_cast<Menu>(child); menu && menu->displaysInline())
      for (auto& inner : menu->shownActions()) actions.push_back(std::move(inner));
  }
  return actions;
}

}  // namespace ui
