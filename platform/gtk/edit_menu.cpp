/*
 * Builds a GtkPopoverMenu from a model edit menu and keeps it tied to the model. ModelBuilder
 * walks the menu and registers one GSimpleAction per model action in a group, named "a0", "a1" and
 * so on. It also gathers runs of consecutive actions into horizontal button rows, and activating
 * an action picks it in the weakly held interaction. The constructor sets tooltips on GTK's
 * buttons, attaches the group, points the popover at the target rectangle and pops it up; a user's
 * closing dismisses the model's menu on a later turn. titles and activate find actions by the
 * title stored on each.
 */
#include "platform/gtk/edit_menu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/drawing.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/popover_shape.h"
#include "platform/gtk/widget_tree.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"

namespace gtk {

namespace {

// The prefix the action group is inserted under; every item's action name must start with it.
constexpr const char* kGroup = "editmenu";

GIcon* iconOf(const ui::Action& action);
std::string tooltipOf(const ui::Action& action);

// Owned by the "activate" connection and freed with it. The interaction is held weakly, so the
// action does not keep it alive.
struct Pick {
  std::weak_ptr<ui::EditMenuInteraction> interaction;
  std::shared_ptr<ui::Action> action;
};

// The menu as GTK's menu model, its actions added to the group as "a0", "a1"...
class ModelBuilder {
 public:
  ModelBuilder(GSimpleActionGroup* group, std::weak_ptr<ui::EditMenuInteraction> interaction)
      : group_(group), interaction_(std::move(interaction)) {}

  // The words of each action added, in order; none for a menu with submenus, whose pages GTK lays
  // out apart from the items' order.
  std::vector<std::string> tooltips() const { return hasSubmenu_ ? std::vector<std::string>{} : tooltips_; }

  // Recursive: inline submenus become sections, other submenus become one-entry sections that open
  // a page. For example, [Cut, Copy, inline[Bold], Paste] yields a row (Cut, Copy), a section
  // holding a row (Bold), and a row (Paste).
  GMenu* build(const ui::Menu& menu) {
    GMenu* model = g_menu_new();
    GMenu* row = nullptr;  // the icon buttons of consecutive actions
    // Closes the current run of actions as a section with the horizontal-buttons hint; does
    // nothing when no row is open.
    auto endRow = [&] {
      if (!row) return;
      GMenuItem* section = g_menu_item_new_section(nullptr, G_MENU_MODEL(row));
      g_menu_item_set_attribute(section, "display-hint", "s", "horizontal-buttons");
      g_menu_append_item(model, section);
      g_object_unref(section);
      g_object_unref(row);
      row = nullptr;
    };
    for (const auto& element : menu.children()) {
      if (auto action = std::dynamic_pointer_cast<ui::Action>(element)) {
        if (!row) row = g_menu_new();
        // The item's action name is "editmenu.aN", matching the prefix the popover's group is
        // inserted under.
        GMenuItem* item = g_menu_item_new(action->title().c_str(), (std::string(kGroup) + "." + add(action)).c_str());
        if (GIcon* icon = iconOf(*action)) {
          GVariant* serialized = g_icon_serialize(icon);
          g_menu_item_set_attribute_value(item, "verb-icon", serialized);
          g_variant_unref(serialized);
          g_object_unref(icon);
        }
        // One tooltip per action, in the order the actions are added, so they can later be matched
        // to buttons by index.
        tooltips_.push_back(tooltipOf(*action));
        g_menu_append_item(row, item);
        g_object_unref(item);
      } else if (auto inner = std::dynamic_pointer_cast<ui::Menu>(element)) {
        endRow();
        GMenu* content = build(*inner);
        if (inner->displaysInline()) {
          g_menu_append_section(model, nullptr, G_MENU_MODEL(content));
        } else {
          // Once any submenu appears, tooltips() returns none, since the buttons' order no longer
          // follows the actions' order.
          hasSubmenu_ = true;
          GMenu* entry = g_menu_new();
          g_menu_append_submenu(entry, inner->title().c_str(), G_MENU_MODEL(content));
          g_menu_append_section(model, nullptr, G_MENU_MODEL(entry));
          g_object_unref(entry);
        }
        g_object_unref(content);
      }
    }
    endRow();
    return model;
  }

 private:
  // The counter grows with each action this builder adds, so names are unique within the group.
  std::string add(const std::shared_ptr<ui::Action>& action) {
    std::string name = "a" + std::to_string(next_++);
    GSimpleAction* simple = g_simple_action_new(name.c_str(), nullptr);
    // A disabled model action makes its button insensitive.
    g_simple_action_set_enabled(simple, action->isEnabled());
    // The title is stored on the action so that titles() and activate() can find it without the
    // model.
    g_object_set_data_full(G_OBJECT(simple), "tomelet-title", g_strdup(action->title().c_str()), g_free);
    g_signal_connect_data(simple, "activate", asCallback(+[](GSimpleAction*, GVariant*, gpointer data) {
                            auto* pick = static_cast<Pick*>(data);
                            if (auto interaction = pick->interaction.lock()) interaction->simulatePickAction(pick->action);
                          }),
                          new Pick{interaction_, action}, +[](gpointer data, GClosure*) { delete static_cast<Pick*>(data); },
                          GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(group_), G_ACTION(simple));
    // The group now holds the action; our reference is dropped.
    g_object_unref(simple);
    return name;
  }

  GSimpleActionGroup* group_;
  std::weak_ptr<ui::EditMenuInteraction> interaction_;
  int next_ = 0;
  std::vector<std::string> tooltips_;
  bool hasSubmenu_ = false;
};

// The action's image as GTK's menu shows it: a symbol drawn in a colour of its own as a picture in
// that colour (GTK draws a themed icon in the menu's text colour), else the desktop's icon.
GIcon* iconOf(const ui::Action& action) {
  auto image = action.image();
  if (!image || !image->isSymbolImage()) return nullptr;
  // Only a symbol with its own tint that is meant to keep its original colour is rasterised; its
  // tint is resolved with default traits.
  if (image->tintColor() && image->renderingMode() == ui::ImageRenderingMode::AlwaysOriginal) {
    constexpr int kPixels = 32;  // sharp at twice the menu's icon size
    if (GdkPixbuf* drawn = symbolPixbuf(*image, kPixels, image->tintColor()->resolvedColorWithTraitCollection({}))) {
      gchar* png = nullptr;
      gsize size = 0;
      // Once saved, ownership of the PNG buffer passes to the GBytes. If saving fails, no icon is
      // returned at all.
      bool saved = gdk_pixbuf_save_to_buffer(drawn, &png, &size, "png", nullptr, nullptr);
      g_object_unref(drawn);
      if (!saved) return nullptr;
      GBytes* bytes = g_bytes_new_take(png, size);
      GIcon* icon = g_bytes_icon_new(bytes);
      g_bytes_unref(bytes);
      return icon;
    }
  }
  std::string name = ui::Image::desktopIconNameForSymbol(image->symbolName());
  // Otherwise a themed icon by the desktop name, drawn by GTK in the menu's text colour; none
  // without a name.
  return name.empty() ? nullptr : g_themed_icon_new(name.c_str());
}

// What an action shows in words where its image alone is shown.
std::string tooltipOf(const ui::Action& action) {
  // Falls back to the title when no discoverability title is set.
  return action.discoverabilityTitle().empty() ? action.title() : action.discoverabilityTitle();
}

}  // namespace

EditMenuPopover::EditMenuPopover(const std::shared_ptr<ui::EditMenuInteraction>& interaction, GtkWidget* host,
                                 const ui::View& hostView)
    : actions_(g_simple_action_group_new()) {
  ModelBuilder builder(actions_, interaction);
  GMenu* model = builder.build(*interaction->presentedMenu());
  popover_ = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  g_object_unref(model);
  // Items that show an image alone tell in a tooltip what they do.
  // GTK's buttons of the menu's items, in the menu's order.
  std::vector<GtkWidget*> buttons = widgetsWhere(
      popover_, [](GtkWidget* widget) { return std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton"; });
  std::vector<std::string> tooltips = builder.tooltips();
  for (std::size_t i = 0; i < buttons.size() && i < tooltips.size(); ++i) {
    if (!tooltips[i].empty()) gtk_widget_set_tooltip_text(buttons[i], tooltips[i].c_str());
  }
  // Sinks the floating reference, so the popover outlives its removal from the host until the
  // destructor releases it.
  g_object_ref_sink(popover_);
  gtk_widget_insert_action_group(popover_, kGroup, G_ACTION_GROUP(actions_));
  gtk_popover_set_autohide(GTK_POPOVER(popover_), TRUE);
  keepPopoverOpaqueWithoutCompositor(popover_);
  // Closed by the user: the model's menu goes too, on a later turn. A click on an item closes the
  // popover before it activates the item's action, which picks the action from the menu still shown.
  g_signal_connect_data(popover_, "closed", asCallback(+[](GtkPopover*, gpointer data) {
                          // A closing caused by our own popdown inside a reconcile scope is not
                          // the user's and is ignored.
                          if (isReconciling()) return;
                          auto interaction = *static_cast<std::weak_ptr<ui::EditMenuInteraction>*>(data);
                          // Posting defers the dismissal, so an item clicked in the same event
                          // still activates against the presented menu. The menu is dismissed only
                          // if it is still presented then.
                          dispatch::RunLoop::main().post([interaction] {
                            if (auto shown = interaction.lock(); shown && shown->isMenuPresented()) shown->dismissMenu();
                          });
                        }),
                        new std::weak_ptr<ui::EditMenuInteraction>(interaction),
                        +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<ui::EditMenuInteraction>*>(data); },
                        GConnectFlags(0));
  auto view = interaction->view();
  // The target is converted into hostView's coordinates, then made relative to its bounds origin
  // to match the host widget. Width and height are at least 1 pixel, so a caret 0 wide becomes 1.
  ui::Rect target = view->convertRectToView(interaction->presentedTargetRect(), &hostView);
  ui::Point origin = hostView.bounds().origin;
  GdkRectangle pointing{static_cast<int>(std::lround(target.minX() - origin.x)),
                        static_cast<int>(std::lround(target.minY() - origin.y)),
                        std::max(1, static_cast<int>(std::lround(target.width()))),
                        std::max(1, static_cast<int>(std::lround(target.height())))};
  // The popover is parented to the host with an empty placement before it is pointed at a
  // rectangle within it.
  placeChild(host, popover_, {});
  gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &pointing);
  gtk_popover_set_position(GTK_POPOVER(popover_), GTK_POS_TOP);
  // Popping up inside a reconcile scope keeps the signals this raises from acting on the model.
  ReconcileScope scope;
  gtk_popover_popup(GTK_POPOVER(popover_));
}

EditMenuPopover::~EditMenuPopover() {
  {
    // The popdown's "closed" emission falls inside the reconcile scope, so the model is not told;
    // removal then detaches it from the host.
    ReconcileScope scope;
    gtk_popover_popdown(GTK_POPOVER(popover_));
    removeFromParent(popover_);
  }
  g_object_unref(popover_);
  g_object_unref(actions_);
}

std::vector<std::string> EditMenuPopover::titles() const {
  std::vector<std::string> titles;
  gchar** names = g_action_group_list_actions(G_ACTION_GROUP(actions_));
  std::vector<std::pair<int, std::string>> numbered;
  // Actions are listed in no set order. Each is numbered by the digits after "a" and sorted, so
  // "a10" comes after "a9" rather than after "a1".
  for (gchar** name = names; *name; ++name) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_), *name);
    numbered.emplace_back(std::stoi(*name + 1), static_cast<const char*>(g_object_get_data(G_OBJECT(action), "tomelet-title")));
  }
  g_strfreev(names);
  std::sort(numbered.begin(), numbered.end());
  for (auto& [number, title] : numbered) titles.push_back(std::move(title));
  return titles;
}

bool EditMenuPopover::activate(const std::string& title) {
  gchar** names = g_action_group_list_actions(G_ACTION_GROUP(actions_));
  bool picked = false;
  // Stops at the first enabled action with the title, in the group's listing order. Disabled
  // matches are passed over, so a later enabled one with the same title can still be picked.
  for (gchar** name = names; *name && !picked; ++name) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_), *name);
    auto* actionTitle = static_cast<const char*>(g_object_get_data(G_OBJECT(action), "tomelet-title"));
    if (actionTitle && title == actionTitle && g_action_get_enabled(action)) {
      g_action_activate(action, nullptr);
      picked = true;
    }
  }
  g_strfreev(names);
  return picked;
}

}  // namespace gtk
