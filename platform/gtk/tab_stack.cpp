/*
 * Mirrors a tab bar controller as a GtkStack of frame-container pages inside a frame container,
 * with a GtkStackSwitcher over the stack standing for the tab bar. refresh rebuilds the pages only
 * when the list of screens changes. It then syncs titles, badges, the selected page and the
 * stack's frame inside a ReconcileScope. visibleChildChanged turns a switcher click into a tap on
 * the model's tab bar and refreshes, so the stack ends on whatever the model selected. TabsMirror
 * shares its TabStack with the TabSwitcherMirror it makes, so both mirrors drive the same stack.
 */
#include "platform/gtk/tab_stack.h"

#include <algorithm>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"

namespace gtk {

namespace {

// The theme gives each of the switcher's buttons a hundred pixels and wide padding, more than a
// popover's tab bar shares out to three tabs: the buttons stay in the bar's frame, sharing it
// evenly, with the padding the segments have.
void ensureSwitcherStyle(GdkDisplay* display) {
  // A process-wide flag: only the display passed on the first call gets the provider, and later
  // calls do nothing whatever their display.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "stackswitcher.tomelet-tabs > button.text-button { min-width: 0; padding-left: 6px; padding-right: 6px; }", -1);
  // The display keeps the provider, so the local reference can be dropped right after.
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

TabStack::TabStack(const std::shared_ptr<ui::TabBarController>& tabs)
    : tabs_(tabs), container_(newFrameContainer()), stack_(gtk_stack_new()), switcher_(gtk_stack_switcher_new()) {
  // The container and switcher are sunk and owned here; the destructor drops both references.
  g_object_ref_sink(container_);
  g_object_ref_sink(switcher_);
  // No transition, so a page change made by refresh shows at once.
  gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_NONE);
  gtk_stack_switcher_set_stack(GTK_STACK_SWITCHER(switcher_), GTK_STACK(stack_));
  gtk_widget_add_css_class(switcher_, "toolbar");
  gtk_widget_add_css_class(switcher_, "tomelet-tabs");
  ensureSwitcherStyle(gtk_widget_get_display(switcher_));
  placeChild(container_, stack_, {});
  g_signal_connect(stack_, "notify::visible-child", G_CALLBACK(visibleChildChanged), this);
  refresh();
}

TabStack::~TabStack() {
  g_signal_handlers_disconnect_by_data(stack_, this);
  // Detaches the switcher from wherever the tab bar's mirror placed it before this object drops
  // its reference.
  removeFromParent(switcher_);
  g_object_unref(switcher_);
  g_object_unref(container_);
}

GtkWidget* TabStack::placeFor(const ui::View& subview, ui::Point& origin) const {
  auto controller = subview.viewController();
  auto it = std::find(screens_.begin(), screens_.end(), controller.get());
  // A view with no controller, or whose controller is not one of the screens (such as the tab
  // bar), goes in the container at origin zero.
  if (!controller || it == screens_.end()) {
    origin = {};
    return container_;
  }
  origin = subview.frame().origin;
  // The iterator's offset in screens_ indexes pages_, since refresh rebuilds the two together with
  // equal lengths.
  return pages_[static_cast<std::size_t>(it - screens_.begin())];
}

void TabStack::refresh() {
  auto tabs = tabs_.lock();
  if (!tabs) return;
  ReconcileScope scope;
  // A page per screen, made again only when the screens change.
  std::vector<const ui::ViewController*> screens;
  for (const auto& screen : tabs->viewControllers()) screens.push_back(screen.get());
  // Pointers are compared in order, so a reorder or a replaced screen also rebuilds every page.
  if (screens != screens_) {
    for (GtkWidget* page : pages_) gtk_stack_remove(GTK_STACK(stack_), page);
    pages_.clear();
    for (std::size_t i = 0; i < screens.size(); ++i) {
      GtkWidget* page = newFrameContainer();
      // Pages are named by their index: "0", "1" and so on.
      gtk_stack_add_named(GTK_STACK(stack_), page, std::to_string(i).c_str());
      pages_.push_back(page);
    }
    screens_ = std::move(screens);
  }
  // controllers has as many entries as pages_ here, because screens_ was just synced from this
  // same list.
  const auto& controllers = tabs->viewControllers();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    GtkStackPage* page = gtk_stack_get_page(GTK_STACK(stack_), pages_[i]);
    const auto& item = controllers[i]->tabBarItem();
    gtk_stack_page_set_title(page, item ? item->title().c_str() : "");
    // Any badge value, even an empty one, marks the page as needing attention.
    gtk_stack_page_set_needs_attention(page, item && item->badgeValue().has_value());
  }
  // With no selection, or an index past the last page, the visible child stays as it was.
  if (auto index = tabs->selectedIndex(); index && *index < pages_.size())
    gtk_stack_set_visible_child(GTK_STACK(stack_), pages_[*index]);
  ui::Rect content = tabs->contentFrame();
  ui::Point origin = tabs->isViewLoaded() ? tabs->view()->bounds().origin : ui::Point{};
  // The stack takes the content frame's size, centred at the frame's midpoint less the view's
  // bounds origin; content (0,0,320,500) with origin (0,0) centres a 320×500 stack at (160,250).
  placeChild(container_, stack_,
             {content.size, {content.midX() - origin.x, content.midY() - origin.y}, ui::AffineTransform{}});
}

void TabStack::visibleChildChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<TabStack*>(data);
  // Changes made by refresh run under its ReconcileScope and are skipped here.
  if (isReconciling()) return;
  auto tabs = self->tabs_.lock();
  if (!tabs) return;
  GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(self->stack_));
  // A visible child outside pages_ taps nothing, but the stack is still refreshed to the model.
  auto it = std::find(self->pages_.begin(), self->pages_.end(), shown);
  // The switcher's click is a tap on the model's tab; the stack shows what the model selected after.
  if (it != self->pages_.end()) tabs->tabBar()->simulateTapOnItemAtIndex(static_cast<std::size_t>(it - self->pages_.begin()));
  self->refresh();
}

std::vector<std::string> TabStack::titles() const {
  std::vector<std::string> titles;
  for (GtkWidget* page : pages_) {
    const char* title = gtk_stack_page_get_title(gtk_stack_get_page(GTK_STACK(stack_), page));
    // A page without a title reads as an empty string.
    titles.push_back(title ? title : "");
  }
  return titles;
}

int TabStack::shownIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), gtk_stack_get_visible_child(GTK_STACK(stack_)));
  // -1 when no page of this stack is shown.
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// --- the mirrors

TabsMirror::TabsMirror(const std::shared_ptr<ui::View>& view, Tree& tree)
    : TabsMirror(std::make_shared<TabStack>(std::static_pointer_cast<ui::TabBarController>(view->viewController())),
                 tree) {}

// The stack holds its own reference, sunk already.
TabsMirror::TabsMirror(std::shared_ptr<TabStack> stack, Tree& tree)
    : ControllerViewMirror(stack->widget(), tree), stack_(std::move(stack)) {}

TabsMirror::~TabsMirror() = default;

GtkWidget* TabsMirror::placeFor(const ui::View& child, ui::Point& origin) const {
  return stack_->placeFor(child, origin);
}

void TabsMirror::followController() { stack_->refresh(); }

void TabsMirror::describe(WidgetState& state) const {
  state.items = stack_->titles();
  state.value = stack_->shownIndex();
}

// The switcher mirror shares this stack, so its updates refresh the same pages.
std::unique_ptr<Mirror> TabsMirror::tabBarMirror() const { return std::make_unique<TabSwitcherMirror>(stack_); }

// The controller's stack made the switcher and holds it; the mirror only places it.
TabSwitcherMirror::TabSwitcherMirror(std::shared_ptr<TabStack> stack)
    : Mirror(stack->switcher()), stack_(std::move(stack)) {}

// Any update of the tab bar's view refreshes the whole stack; the view itself is not read.
void TabSwitcherMirror::update(const ui::View&) { stack_->refresh(); }

}  // namespace gtk
