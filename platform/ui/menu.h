#pragma once
// Menus as data: a menu holds actions and inner menus, each with a title and a symbol image name; an
// action carries its handler. An inline menu shows its children in place of a submenu (set apart by
// separators). Built once and then read, like the platform's menus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class MenuElement {
 public:
  MenuElement(std::string title, std::string imageName) : title_(std::move(title)), imageName_(std::move(imageName)) {}
  virtual ~MenuElement() = default;
  const std::string& title() const { return title_; }
  // A symbol name (Image::systemImageNamed); empty for none.
  const std::string& imageName() const { return imageName_; }

 private:
  std::string title_, imageName_;
};

enum MenuElementAttributes : unsigned {
  MenuElementAttributesNone = 0,
  MenuElementAttributesDisabled = 1u << 0,
  MenuElementAttributesDestructive = 1u << 1,
};

class Action : public MenuElement, public std::enable_shared_from_this<Action> {
 public:
  using Handler = std::function<void(const std::shared_ptr<Action>&)>;
  static std::shared_ptr<Action> actionWithTitle(std::string title, std::string imageName, std::string identifier,
                                                 Handler handler, unsigned attributes = MenuElementAttributesNone);
  Action(std::string title, std::string imageName, std::string identifier, Handler handler, unsigned attributes)
      : MenuElement(std::move(title), std::move(imageName)),
        identifier_(std::move(identifier)),
        handler_(std::move(handler)),
        attributes_(attributes) {}

  const std::string& identifier() const { return identifier_; }
  unsigned attributes() const { return attributes_; }
  bool isEnabled() const { return !(attributes_ & MenuElementAttributesDisabled); }
  // Runs the handler (nothing when disabled); answers whether it ran.
  bool perform();

 private:
  std::string identifier_;
  Handler handler_;
  unsigned attributes_;
};

enum MenuOptions : unsigned {
  MenuOptionsNone = 0,
  MenuOptionsDisplayInline = 1u << 0,
  MenuOptionsDestructive = 1u << 1,
};

class Menu : public MenuElement {
 public:
  static std::shared_ptr<Menu> menuWithTitle(std::string title, std::string imageName, std::string identifier,
                                             unsigned options, std::vector<std::shared_ptr<MenuElement>> children);
  Menu(std::string title, std::string imageName, std::string identifier, unsigned options,
       std::vector<std::shared_ptr<MenuElement>> children)
      : MenuElement(std::move(title), std::move(imageName)),
        identifier_(std::move(identifier)),
        options_(options),
        children_(std::move(children)) {}

  const std::string& identifier() const { return identifier_; }
  unsigned options() const { return options_; }
  bool displaysInline() const { return options_ & MenuOptionsDisplayInline; }
  const std::vector<std::shared_ptr<MenuElement>>& children() const { return children_; }
  // The actions as shown: those of inline menus in place, submenus not opened; in order.
  std::vector<std::shared_ptr<Action>> shownActions() const;

 private:
  std::string identifier_;
  unsigned options_;
  std::vector<std::shared_ptr<MenuElement>> children_;
};

}  // namespace ui
