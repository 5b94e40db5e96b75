// Menus as data: the builder's changed copies, and the pasteboard's kinds of contents.
#include <gtest/gtest.h>

#include "platform/ui/menu.h"
#include "platform/ui/pasteboard.h"

namespace {

using ui::Menu;
using ui::MenuElement;

// Builds an inline menu with an empty title and image name, known only by its identifier.
std::shared_ptr<Menu> menu(std::string id, std::vector<std::shared_ptr<MenuElement>> children = {}) {
  return Menu::menuWithTitle("", "", std::move(id), ui::MenuOptionsDisplayInline, std::move(children));
}

// Every child in these tests is a Menu, and the cast relies on that.
std::vector<std::string> ids(const std::shared_ptr<const Menu>& m) {
  std::vector<std::string> out;
  for (const auto& child : m->children()) out.push_back(std::dynamic_pointer_cast<Menu>(child)->identifier());
  return out;
}

TEST(MenuBuilder, InsertsBesideAMenuAtAnyDepthAndLeavesMenusHandedOutAsTheyWere) {
  auto edit = menu("edit");
  auto root = menu("root", {menu("file"), menu("group", {menu("share"), edit})});
  ui::MenuBuilder builder(root);
  // The builder edits copies: inserting beside edit, which sits inside group, gives the builder
  // its own group and root, while an identifier that matches nothing changes nothing.
  builder.insertSiblingMenuBeforeMenuForIdentifier(menu("ours"), "edit");
  builder.insertSiblingMenuAfterMenuForIdentifier(menu("after"), "file");
  builder.insertSiblingMenuBeforeMenuForIdentifier(menu("lost"), "no such menu");
  EXPECT_EQ(ids(builder.menu()), (std::vector<std::string>{"file", "after", "group"}));
  EXPECT_EQ(ids(builder.menuForIdentifier("group")), (std::vector<std::string>{"share", "ours", "edit"}));
  // A menu the builder did not change is handed back as the same object.
  EXPECT_EQ(builder.menuForIdentifier("edit"), edit);
  // The root that was passed in, and its group, keep their original children.
  EXPECT_EQ(ids(root), (std::vector<std::string>{"file", "group"}));
  EXPECT_EQ(ids(root->findMenu("group")), (std::vector<std::string>{"share", "edit"}));
}

TEST(Pasteboard, EachKindReplacesTheContentsAndCountsAChange) {
  auto pasteboard = std::make_shared<ui::Pasteboard>();
  pasteboard->setString("text");
  EXPECT_EQ(pasteboard->string(), "text");
  auto count = pasteboard->changeCount();
  // Setting a URL replaces the string and raises the change count; setting an image then replaces
  // the URL.
  pasteboard->setURL(*base::URL::URLWithString("https://example.org/"));
  EXPECT_FALSE(pasteboard->string());
  EXPECT_EQ(pasteboard->URL()->absoluteString(), "https://example.org/");
  EXPECT_GT(pasteboard->changeCount(), count);
  pasteboard->setImage(ui::Image::imageWithPixels(1, 1, 1, {0, 0, 0, 255}));
  EXPECT_FALSE(pasteboard->URL());
  EXPECT_TRUE(pasteboard->image());
}

}  // namespace
