#pragma once
// Menus as data: a menu holds actions and inner menus, each with a title and an image (a symbol by
// name, or a configured and tinted symbol image); an action carries its handler. An inline menu shows
// its children in place of a submenu (set apart by separators). Built once and then read, like the
// platform's menus; a MenuBuilder makes a changed copy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image.h"

namespace ui {

class MenuElement {
 public:
  MenuElement(std::string title, std::string imageName) : title_(std::move(title)), imageName_(std::move(imageName)) {}
  MenuElement(std::string title, std::shared_ptr<Image> image)
      : title_(std::move(title)), imageName_(image ? image->symbolName() : ""), image_(std::move(image)) {}
  virtual ~MenuElement() = default;
  const std::string& title() const { return title_; }
  // A symbol name (Image::systemImageNamed); empty for none.
  const std::string& imageName() const { return imageName_; }
  // The image as configured and tinted, when the element was made with one; else the plain symbol of
  // imageName (none for no name or an unknown one).
  std::shared_ptr<Image> image() const { return image_ ? image_ : Image::systemImageNamed(imageName_); }

 private:
  std::string title_, imageName_;
  std::shared_ptr<Image> image_;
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
  static std::shared_ptr<Action> actionWithTitle(std::string title, std::shared_ptr<Image> image, std::string identifier,
                                                 Handler handler, unsigned attributes = MenuElementAttributesNone);
  Action(std::string title, std::string imageName, std::string identifier, Handler handler, unsigned attributes)
      : MenuElement(std::move(title), std::move(imageName)),
        identifier_(std::move(identifier)),
        handler_(std::move(handler)),
        attributes_(attributes) {}
  Action(std::string title, std::shared_ptr<Image> image, std::string identifier, Handler handler, unsigned attributes)
      : MenuElement(std::move(title), std::move(image)),
        identifier_(std::move(identifier)),
        handler_(std::move(handler)),
        attributes_(attributes) {}

  const std::string& identifier() const { return identifier_; }
  // What the action does, in words, for where its image alone is shown (a tooltip).
  const std::string& discoverabilityTitle() const { return discoverabilityTitle_; }
  void setDiscoverabilityTitle(std::string title) { discoverabilityTitle_ = std::move(title); }
  unsigned attributes() const { return attributes_; }
  bool isEnabled() const { return !(attributes_ & MenuElementAttributesDisabled); }
  // Runs the handler (nothing when disabled); answers whether it ran.
  bool perform();

 private:
  std::string identifier_, discoverabilityTitle_;
  Handler handler_;
  unsigned attributes_;
};

enum MenuOptions : unsigned {
  MenuOptionsNone = 0,
  MenuOptionsDisplayInline = 1u << 0,
  MenuOptionsDestructive = 1u << 1,
};

class Menu : public MenuElement, public std::enable_shared_from_this<Menu> {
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
  // This menu, or the first inner menu (depth first) with the identifier; none.
  std::shared_ptr<const Menu> findMenu(const std::string& identifier) const;
  // The same menu with other children.
  std::shared_ptr<Menu> menuByReplacingChildren(std::vector<std::shared_ptr<MenuElement>> children) const;

 private:
  std::string identifier_;
  unsigned options_;
  std::vector<std::shared_ptr<MenuElement>> children_;
};

// Standard menu identifiers.
inline constexpr const char* kMenuIdentifierStandardEdit = "com.apple.menu.standard-edit";

// Changes a menu tree the way the platform's builder does while a menu is being built: each change
// replaces the root with a changed copy, so menus already handed out stay as they were.
class MenuBuilder {
 public:
  explicit MenuBuilder(std::shared_ptr<Menu> root) : root_(std::move(root)) {}
  const std::shared_ptr<Menu>& menu() const { return root_; }
  std::shared_ptr<const Menu> menuForIdentifier(const std::string& identifier) const {
    return root_ ? root_->findMenu(identifier) : nullptr;
  }
  // Put the menu just before (or after) the one with the identifier, in its parent; nothing when the
  // tree has no such menu below the root.
  void insertSiblingMenuBeforeMenuForIdentifier(std::shared_ptr<Menu> menu, const std::string& identifier);
  void insertSiblingMenuAfterMenuForIdentifier(std::shared_ptr<Menu> menu, const std::string& identifier);

 private:
  void insertSibling(std::shared_ptr<Menu> menu, const std::string& identifier, bool after);
  std::shared_ptr<Menu> root_;
};

}  // namespace ui
