#include "platform/gtk/presenter.h"

#include <adwaita.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/clipboard_mirror.h"
#include "platform/gtk/controls.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/document_picker.h"
#include "platform/gtk/edit_menu.h"
#include "platform/gtk/file_chooser.h"
#include "platform/gtk/find_bar.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/gtk_init.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/presentations.h"
#include "platform/gtk/share_popover.h"
#include "platform/gtk/split_leaflet.h"
#include "platform/gtk/style.h"
#include "platform/gtk/tab_stack.h"
#include "platform/gtk/table_cell_drawing.h"
#include "platform/gtk/table_list.h"
#include "platform/gtk/touch_forwarding.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/gtk/window_snapshot.h"
#include "platform/gtk/x11.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/scene.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/split_view_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/web/web_view.h"

namespace gtk {

// One GTK window: a scene's model windows (or one window of no scene), stacked by level, under the
// dimming overlay.
struct Presenter::Host {
  std::weak_ptr<ui::Scene> scene;
  bool ofScene = false;
  bool wasConnected = false;  // the scene was among the application's connected scenes
  const void* key = nullptr;  // the scene, or the lone window
  std::vector<gulong> handlers;
  GtkWidget* window = nullptr;
  GtkWidget* root = nullptr;
  GtkWidget* dimming = nullptr;
  struct Member {
    const ui::Window* key;
    std::weak_ptr<ui::Window> window;
  };
  std::vector<Member> windows;
};

namespace {

int whole(double v) { return std::max(0, static_cast<int>(std::lround(v))); }

// Wheel and touchpad scrolling of a plain scroll view: the model's offset moves within its range.
void scrollWithWheel(GtkWidget* widget, const std::shared_ptr<ui::View>& view) {
  GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  g_signal_connect_data(
      scroll, "scroll",
      asCallback(+[](GtkEventControllerScroll* controller, double dx, double dy, gpointer data) -> gboolean {
        auto view = std::static_pointer_cast<ui::ScrollView>(heldView(data));
        if (!view || !view->isScrollEnabled() || !view->isUserInteractionEnabled()) return FALSE;
        // With Ctrl it zooms: the window's own controller takes it.
        if (gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller)) & GDK_CONTROL_MASK)
          return FALSE;
        double step = wheelStep(controller);
        ui::Point now = view->contentOffset();
        ui::Point next = view->clampedContentOffset({now.x + dx * step, now.y + dy * step});
        if (next == now) return FALSE;
        view->setContentOffset(next);
        return TRUE;
      }),
      holdView(view), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget, scroll);
}

std::string positionName(GtkPositionType position) {
  switch (position) {
    case GTK_POS_TOP:
      return "top";
    case GTK_POS_LEFT:
      return "left";
    case GTK_POS_RIGHT:
      return "right";
    default:
      return "bottom";
  }
}

}  // namespace

std::shared_ptr<Presenter> Presenter::install(GtkApplication* application) {
  ensureGtk();
  std::shared_ptr<Presenter> presenter(new Presenter(application));
  ui::ChangeNotice::shared().setObserver(presenter);
  for (const auto& window : ui::Application::sharedApplication()->windows()) {
    if (!window->isHidden()) presenter->adoptWindow(window);
  }
  return presenter;
}

Presenter::Presenter(GtkApplication* application)
    : application_(application),
      services_(std::make_unique<DesktopServices>(application)),
      clipboard_(std::make_unique<ClipboardMirror>()) {}

Presenter::~Presenter() {
  editMenus_.clear();
  findBars_.clear();
  while (!hosts_.empty()) destroyHost(*hosts_.front());
  while (!nodes_.empty()) forget(nodes_.begin()->first);
}

// --- the tree of widgets

GtkWidget* Presenter::build(const std::shared_ptr<ui::View>& view, const ui::View* parent) {
  if (nodes_.count(view.get())) forget(view.get());
  ++widgetsMade_;
  auto owned = std::make_unique<Node>();
  Node& node = *owned;
  nodes_[view.get()] = std::move(owned);
  node.view = view;
  node.parent = parent;
  node.kind = kindOf(*view);
  switch (node.kind) {
    case Kind::WebPage:
      node.widget = static_cast<WebKitEngine&>(static_cast<web::WebView&>(*view).engine()).widget();
      node.borrowed = true;
      pageScrollViews_[static_cast<web::WebView&>(*view).scrollView().get()] = view.get();
      break;
    case Kind::PopoverHost:
      node.widget = makePopover(node, view);
      break;
    case Kind::AlertHost: {
      Host* host = view->window() ? hostOf(*view->window()) : nullptr;
      node.widget = makeAlert(node, view, host ? GTK_WINDOW(host->window) : nullptr);
      alerts_.insert(view.get());
      break;
    }
    case Kind::DocumentPicker: {
      Host* host = view->window() ? hostOf(*view->window()) : nullptr;
      node.widget = makeDocumentPicker(node, view, host ? GTK_WINDOW(host->window) : nullptr);
      break;
    }
    case Kind::Plain:
    case Kind::Window:
      node.widget = makeViewContainer(view);
      node.container = node.widget;
      if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view)) {
        std::weak_ptr<ui::TableViewCell> weak = cell;
        Node* owner = &node;  // the node owns the widget and outlives it
        setDrawHook(node.widget, [weak, owner](GtkSnapshot* snapshot, ui::Size size) {
          if (auto cell = weak.lock()) drawCellDecorations(snapshot, owner->textures, *cell, size);
        });
      }
      break;
    case Kind::SplitView:
      node.split = std::make_shared<SplitLeaflet>(
          std::static_pointer_cast<ui::SplitViewController>(view->viewController()));
      node.widget = node.split->widget();
      node.container = node.widget;
      g_object_ref(node.widget);  // the leaflet holds the floating reference already sunk
      break;
    case Kind::Tabs:
      node.tabs = std::make_shared<TabStack>(std::static_pointer_cast<ui::TabBarController>(view->viewController()));
      node.widget = node.tabs->widget();
      node.container = node.widget;
      g_object_ref(node.widget);  // the stack holds the floating reference already sunk
      break;
    case Kind::TabSwitcher:
      // The controller's stack made the switcher: its node only places it.
      if (auto owner = nodes_.find(parent); owner != nodes_.end() && owner->second->tabs) {
        node.widget = owner->second->tabs->switcher();
        node.borrowed = true;
      } else {
        node.widget = newFrameContainer();
      }
      break;
    case Kind::Table: {
      const ui::View* key = view.get();
      auto table = std::static_pointer_cast<ui::TableView>(view);
      node.table = std::make_shared<TableList>(table, [this, key] { return tableCells(key); });
      node.widget = node.table->widget();
      g_object_ref(node.widget);  // the list holds the floating reference already sunk
      break;
    }
    default:
      node.widget = makeLeafWidget(node, view);
      if (node.kind == Kind::Drawn) node.container = node.widget;
      break;
  }
  // The presenter's own reference: a borrowed widget too stays valid until it is forgotten, whatever
  // its engine does meanwhile.
  if (node.borrowed)
    g_object_ref(node.widget);
  else if (node.kind != Kind::Table && node.kind != Kind::SplitView && node.kind != Kind::Tabs)
    g_object_ref_sink(node.widget);
  if (node.kind == Kind::Window) forwardTouches(node.widget, view);
  if (node.kind == Kind::PopoverHost) forwardTouches(node.container, popoverViewOf(*view));
  if (node.kind == Kind::Plain && dynamic_cast<ui::ScrollView*>(view.get())) scrollWithWheel(node.widget, view);
  refreshContent(*view);
  if (node.container) syncChildren(view);
  if (node.kind == Kind::Table) syncTableCells(view);
  return nodes_.at(view.get())->widget;
}

void Presenter::forget(const ui::View* view) {
  auto it = nodes_.find(view);
  if (it == nodes_.end()) return;
  // Subviews that moved to another mirrored view are that view's now.
  auto children = it->second->children;
  children.insert(children.end(), it->second->resting.begin(), it->second->resting.end());
  for (const auto* child : children) {
    if (auto c = nodes_.find(child); c != nodes_.end() && c->second->parent == view) forget(child);
  }
  it = nodes_.find(view);
  auto node = std::move(it->second);
  nodes_.erase(it);
  alerts_.erase(view);
  std::erase_if(pageScrollViews_, [&](const auto& entry) { return entry.second == view; });
  if (node->kind == Kind::PopoverHost) releasePopover(*node);
  if (node->kind == Kind::AlertHost) releaseAlert(*node);
  if (node->kind == Kind::DocumentPicker) releaseDocumentPicker(*node);
  releaseLeafWidget(*node);
  releaseStyle(*node);
  {
    ReconcileScope scope;  // a focused entry that goes raises focus signals
    removeFromParent(node->widget);
  }
  g_object_unref(node->widget);
}

void Presenter::place(const ui::View& view) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end()) return;
  Node& node = *it->second;
  GtkWidget* container = nullptr;
  ui::Point origin;
  if (node.kind == Kind::Window) {
    Host* host = hostOf(static_cast<const ui::Window&>(view));
    if (!host) return;
    container = host->root;
    // Every window of a scene fills the GTK window, as the phone's fill the screen.
    ui::Size size = view.bounds().size;
    placeChild(container, node.widget, {size, {size.width / 2, size.height / 2}, {}});
    return;
  }
  auto parent = nodes_.find(node.parent);
  if (parent != nodes_.end() && parent->second->table) {
    parent->second->table->placeCells();
    return;
  }
  if (parent == nodes_.end() || !parent->second->container) return;
  container = parent->second->container;
  auto superview = view.superview();
  // A popover's view sits at the popover's own origin; a split view's column in its leaflet page;
  // other views where their superview's bounds put them.
  if (parent->second->split)
    container = parent->second->split->pageFor(view, origin);
  else if (parent->second->tabs)
    container = parent->second->tabs->placeFor(view, origin);
  else if (parent->second->kind == Kind::PopoverHost)
    origin = view.frame().origin;
  else if (superview)
    origin = superview->bounds().origin;
  ui::Point center = view.center();
  // A page pulled past its top or bottom edge is drawn moved by the pull, uncovering what lies behind
  // it, as the model's offset beyond the page's range says.
  if (node.kind == Kind::WebPage) {
    const auto& scroll = static_cast<const web::WebView&>(view).scrollView();
    center.y -= scroll->contentOffset().y - scroll->clampedContentOffset(scroll->contentOffset()).y;
  }
  placeChild(container, node.widget,
             {view.bounds().size, {center.x - origin.x, center.y - origin.y}, view.transform()});
  if (node.kind == Kind::PopoverHost) refreshPopover(node, view);
}

void Presenter::syncChildren(const std::shared_ptr<ui::View>& view) {
  Node& node = *nodes_.at(view.get());
  std::vector<const ui::View*> wanted;
  for (const auto& subview : view->subviews()) wanted.push_back(subview.get());
  if (wanted == node.children) return;
  // Views that left go with their widgets; the others stay, in the model's order (the order of a
  // container's children is their stacking order).
  for (const auto* child : node.children) {
    if (std::find(wanted.begin(), wanted.end(), child) == wanted.end()) forget(child);
  }
  nodes_.at(view.get())->children = wanted;
  for (const auto& subview : view->subviews()) {
    Node* child = nodeOf(subview);
    if (!child)
      build(subview, view.get());
    else if (child->parent != view.get()) {
      // Moved here from another mirrored view: the widget moves with it.
      if (auto old = nodes_.find(child->parent); old != nodes_.end()) std::erase(old->second->children, subview.get());
      child->parent = view.get();
    }
    place(*subview);
  }
  Node& current = *nodes_.at(view.get());
  if (current.split || current.tabs) {
    refreshControllerContainer(*view);  // each screen has a page of its own: no order among them
    return;
  }
  bool inOrder = true;
  GtkWidget* shown = gtk_widget_get_first_child(current.container);
  for (const auto* child : current.children) {
    if (shown != nodes_.at(child)->widget) {
      inOrder = false;
      break;
    }
    shown = gtk_widget_get_next_sibling(shown);
  }
  if (!inOrder) {
    for (const auto* child : current.children)
      gtk_widget_insert_before(nodes_.at(child)->widget, current.container, nullptr);
  }
}

void Presenter::refreshControllerContainer(const ui::View& view) {
  Node& node = *nodes_.at(&view);
  if (node.split) node.split->refresh();
  if (node.tabs) node.tabs->refresh();
  for (const auto& subview : view.subviews()) place(*subview);
}

void Presenter::syncTableCells(const std::shared_ptr<ui::View>& view) {
  std::vector<const ui::View*> wanted;
  for (const auto& subview : view->subviews()) wanted.push_back(subview.get());
  auto nodeAt = [&](const ui::View* key) -> Node* {
    auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : it->second.get();
  };
  Node* table = nodeAt(view.get());
  // Cells that left for the table's reuse pool keep their widgets for when they come back (scrolling
  // builds nothing then); whatever else left goes with its widgets.
  std::vector<const ui::View*> resting;
  for (const auto* key : table->resting) {
    Node* n = nodeAt(key);
    if (!n || n->parent != view.get() || std::find(wanted.begin(), wanted.end(), key) != wanted.end()) continue;
    if (auto cell = n->view.lock(); cell && !cell->superview())
      resting.push_back(key);
    else
      forget(key);
  }
  for (const auto* key : std::vector<const ui::View*>(table->children)) {
    if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) continue;
    Node* n = nodeAt(key);
    if (!n || n->parent != view.get()) continue;
    auto cell = n->view.lock();
    if (cell && !cell->superview() && dynamic_cast<ui::TableViewCell*>(cell.get()))
      resting.push_back(key);
    else
      forget(key);
  }
  table = nodeAt(view.get());
  table->resting = std::move(resting);
  table->children = wanted;
  for (const auto& subview : view->subviews()) {
    Node* child = nodeOf(subview);
    if (!child) {
      build(subview, view.get());
    } else if (child->parent != view.get()) {
      if (auto old = nodes_.find(child->parent); old != nodes_.end()) std::erase(old->second->children, subview.get());
      child->parent = view.get();
    }
  }
  nodes_.at(view.get())->table->placeCells();
}

std::vector<CellWidget> Presenter::tableCells(const ui::View* key) {
  std::vector<CellWidget> cells;
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return cells;
  auto table = std::dynamic_pointer_cast<ui::TableView>(it->second->view.lock());
  if (!table) return cells;
  for (const auto* child : it->second->children) {
    auto c = nodes_.find(child);
    if (c == nodes_.end()) continue;
    auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(c->second->view.lock());
    if (!cell || cell->isHidden()) continue;
    if (auto path = table->indexPathForCell(*cell)) cells.push_back({*path, c->second->widget, cell->bounds().size});
  }
  return cells;
}

void Presenter::refreshContent(const ui::View& view) {
  Node& node = *nodes_.at(&view);
  GtkWidget* widget = node.widget;
  if (node.kind != Kind::PopoverHost) {
    // An alert's or a picker's stand-in shows nothing: a dialog of the desktop's shows it.
    bool standIn = node.kind == Kind::AlertHost || node.kind == Kind::DocumentPicker;
    setShown(widget, !view.isHidden() && !standIn);
    gtk_widget_set_opacity(widget, view.alpha());
    gtk_widget_set_overflow(widget, view.clipsToBounds() ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
    gtk_widget_set_can_target(widget, view.isUserInteractionEnabled() && !standIn);
    applyStyle(node, styleOf(view, node.kind));
  }
  switch (node.kind) {
    case Kind::PopoverHost:
      refreshPopover(node, view);
      break;
    case Kind::AlertHost:
      refreshAlert(node, view);
      break;
    case Kind::Plain:
      // A cell's accessory and separator are drawn from its state.
      if (dynamic_cast<const ui::TableViewCell*>(&view)) gtk_widget_queue_draw(widget);
      break;
    case Kind::Window:
    case Kind::WebPage:
    case Kind::DocumentPicker:
      break;
    case Kind::SplitView:
    case Kind::Tabs:
      refreshControllerContainer(view);
      break;
    case Kind::TabSwitcher:
      if (auto owner = nodes_.find(node.parent); owner != nodes_.end() && owner->second->tabs)
        owner->second->tabs->refresh();
      break;
    case Kind::Table:
      node.table->refresh();
      break;
    default:
      refreshLeafWidget(node, view);
      break;
  }
}

Node* Presenter::nodeOf(const std::shared_ptr<ui::View>& view) {
  auto it = nodes_.find(view.get());
  if (it == nodes_.end()) return nullptr;
  // A node whose view died this turn may share its address with a new view.
  if (it->second->view.lock() == view) return it->second.get();
  forget(view.get());
  return nullptr;
}

void Presenter::update(const std::shared_ptr<ui::View>& view, const std::set<std::string>& properties) {
  auto node = [&]() { return nodeOf(view); };
  if (!node()) {
    if (auto window = std::dynamic_pointer_cast<ui::Window>(view); window && !window->isHidden()) {
      adoptWindow(window);
      return;
    }
    // A page's scroll view is its web view's: a pull past an edge moves the page's widget.
    if (auto page = pageScrollViews_.find(view.get()); page != pageScrollViews_.end()) {
      auto it = nodes_.find(page->second);
      auto web = it != nodes_.end() ? it->second->view.lock() : nullptr;
      if (web && properties.count("bounds")) place(*web);
      return;
    }
    // A button's own label and image are shown by the button's widget.
    auto parent = view->superview();
    if (parent && dynamic_cast<ui::Button*>(parent.get()) && nodes_.count(parent.get())) refreshContent(*parent);
    return;
  }
  Kind kind = node()->kind;
  if (auto window = std::dynamic_pointer_cast<ui::Window>(view)) {
    windowChanged(window, properties);
    if (!node()) return;  // it moved to another scene's window
  }
  if (properties.count("subviews") && node()->container) syncChildren(view);
  if (kind == Kind::Table) {
    if (properties.count("subviews")) syncTableCells(view);
    if (properties.count("bounds")) node()->table->modelScrolled();
  }
  if (properties.count("frame") || properties.count("transform")) place(*view);
  if (properties.count("bounds") && (node()->split || node()->tabs)) refreshControllerContainer(*view);
  if (properties.count("bounds") && node()->container) {
    for (const auto& subview : view->subviews()) place(*subview);
  }
  // A popover's view moves the popover.
  if (auto parent = nodes_.find(node()->parent); parent != nodes_.end() && parent->second->kind == Kind::PopoverHost) {
    if (auto container = parent->second->view.lock()) refreshPopover(*parent->second, *container);
  }
  // A cell's accessory view takes the colour of the cell's selection.
  if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view);
      cell && cell->accessoryView() && nodes_.count(cell->accessoryView().get()) &&
      (properties.count("selected") || properties.count("highlighted") || properties.count("selectionStyle")))
    refreshContent(*cell->accessoryView());
  static const std::set<std::string> geometry{"frame", "bounds", "transform", "subviews"};
  bool onlyGeometry =
      std::all_of(properties.begin(), properties.end(), [](const std::string& p) { return geometry.count(p) != 0; });
  // Drawn views and segment rows draw what their geometry says.
  if (!onlyGeometry || kind == Kind::Drawn || kind == Kind::Segments || kind == Kind::Table) refreshContent(*view);
}

// --- changes

void Presenter::modelDidChange(const std::vector<ui::Change>& changes) {
  auto app = ui::Application::sharedApplication();
  dropGoneHosts();
  bool dimming = false, styleOverride = false, scenes = false, alertActions = false, tabItems = false;
  for (const auto& change : changes) {
    auto object = change.object.lock();
    if (!object) continue;
    if (auto view = std::dynamic_pointer_cast<ui::View>(object)) {
      update(view, change.properties);
      if (change.properties.count("overrideUserInterfaceStyle") || change.properties.count("keyWindow"))
        styleOverride = true;
    } else if (std::dynamic_pointer_cast<ui::Screen>(object)) {
      dimming = true;
    } else if (object == app) {
      if (change.properties.count("idleTimerDisabled")) services_->idleTimerChanged();
      if (change.properties.count("connectedScenes")) scenes = true;
    } else if (auto scene = std::dynamic_pointer_cast<ui::Scene>(object)) {
      for (auto& host : hosts_) {
        if (host->key == scene.get() && change.properties.count("title"))
          gtk_window_set_title(GTK_WINDOW(host->window), scene->title().c_str());
      }
    } else if (auto menu = std::dynamic_pointer_cast<ui::EditMenuInteraction>(object)) {
      editMenuChanged(menu);
    } else if (auto print = std::dynamic_pointer_cast<ui::PrintInteractionController>(object)) {
      printRequested(print);
    } else if (auto find = std::dynamic_pointer_cast<ui::FindInteraction>(object)) {
      findChanged(find, change.properties);
    } else if (auto pasteboard = std::dynamic_pointer_cast<ui::Pasteboard>(object)) {
      clipboard_->pasteboardChanged(*pasteboard);
    } else if (std::dynamic_pointer_cast<ui::AlertAction>(object)) {
      alertActions = true;
    } else if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(object)) {
      if (change.properties.count("overrideUserInterfaceStyle")) styleOverride = true;
      if (auto view = controller->viewIfLoaded(); view && alerts_.count(view.get())) refreshContent(*view);
      // A split view's collapsing and columns, a tab bar controller's screens and selection.
      if (auto view = controller->viewIfLoaded()) {
        if (auto it = nodes_.find(view.get()); it != nodes_.end() && (it->second->split || it->second->tabs))
          refreshControllerContainer(*view);
      }
    } else if (std::dynamic_pointer_cast<ui::TabBarItem>(object)) {
      tabItems = true;
    }
  }
  if (alertActions) {
    for (const auto* alert : std::set<const ui::View*>(alerts_)) {
      if (nodes_.count(alert)) refreshContent(*alert);
    }
  }
  if (tabItems) {
    for (auto& [key, node] : nodes_) {
      if (node->tabs) node->tabs->refresh();
    }
  }
  if (scenes) dropGoneHosts();
  if (dimming) refreshDimming();
  if (styleOverride) services_->interfaceStyleOverrideChanged();
  placeFindBars();
}

// --- edit menus

void Presenter::editMenuChanged(const std::shared_ptr<ui::EditMenuInteraction>& interaction) {
  editMenus_.erase(interaction.get());
  if (!interaction->isMenuPresented()) return;
  // Hung from the window's widget, pointing at the target in the window.
  auto view = interaction->view();
  auto window = view ? view->window() : nullptr;
  auto host = window ? nodes_.find(window.get()) : nodes_.end();
  if (host == nodes_.end()) return;
  editMenus_[interaction.get()] = std::make_unique<EditMenuPopover>(interaction, host->second->widget, *window);
}

// --- printing

void Presenter::printRequested(const std::shared_ptr<ui::PrintInteractionController>& print) {
  if (!print->isPresented() || printing_.lock() == print) return;
  // A page prints through WebKit with the desktop's print dialog; nothing else can be printed.
  auto formatter = print->printFormatter();
  auto page = std::dynamic_pointer_cast<web::WebView>(formatter ? formatter->view() : nullptr);
  auto* engine = page ? dynamic_cast<WebKitEngine*>(&page->engine()) : nullptr;
  Host* host = page && page->window() ? hostOf(*page->window()) : nullptr;
  if (!engine || !host) {
    print->finish(false, base::Error{"UIPrintErrorDomain", 1, {}});
    return;
  }
  printing_ = print;
  std::weak_ptr<ui::PrintInteractionController> weak = print;
  std::weak_ptr<Presenter> self = weak_from_this();
  engine->printWithDialog(GTK_WINDOW(host->window), [weak, self](bool printed) {
    if (auto presenter = self.lock()) presenter->printing_.reset();
    if (auto request = weak.lock()) request->finish(printed);
  });
}

// --- find bars

void Presenter::findChanged(const std::shared_ptr<ui::FindInteraction>& interaction,
                            const std::set<std::string>& properties) {
  if (!interaction->isFindNavigatorVisible()) {
    findBars_.erase(interaction.get());
    return;
  }
  auto& shown = findBars_[interaction.get()];
  if (shown.interaction.lock() != interaction) shown = {interaction, std::make_unique<FindBar>(interaction)};
  if (properties.count("findNavigatorVisible"))
    shown.bar->present();
  else if (properties.count("searchText"))
    shown.bar->showSearchText();
}

// Each turn: the shown bars sit over the top of their web views, wherever those are now; the bar of a
// view out of any window waits out of sight until the view is shown again.
void Presenter::placeFindBars() {
  for (auto it = findBars_.begin(); it != findBars_.end();) {
    auto interaction = it->second.interaction.lock();
    if (!interaction || !interaction->isFindNavigatorVisible()) {
      it = findBars_.erase(it);
      continue;
    }
    FindBar& bar = *it->second.bar;
    ++it;
    auto view = interaction->view();
    auto window = view ? view->window() : nullptr;
    auto host = window ? nodes_.find(window.get()) : nodes_.end();
    if (host == nodes_.end()) {
      removeFromParent(bar.widget());
      continue;
    }
    bool wasPlaced = gtk_widget_get_parent(bar.widget()) == host->second->widget;
    bar.place(host->second->widget, view->convertRectToView(view->bounds(), nullptr));
    setShown(bar.widget(), !view->isHidden());
    if (!wasPlaced) bar.present();  // the keyboard goes to an entry that is in a window
  }
}

// --- windows

Presenter::Host* Presenter::hostOf(const ui::Window& window) const {
  for (const auto& host : hosts_) {
    for (const auto& member : host->windows) {
      if (member.key == &window && !member.window.expired()) return host.get();
    }
  }
  return nullptr;
}

Presenter::Host& Presenter::hostFor(const std::shared_ptr<ui::Window>& window) {
  auto scene = window->windowScene();
  const void* key = scene ? static_cast<const void*>(scene.get()) : static_cast<const void*>(window.get());
  for (auto& host : hosts_) {
    if (host->key == key && (scene ? host->scene.lock() == scene : true)) return *host;
  }
  auto host = std::make_unique<Host>();
  host->scene = scene;
  host->ofScene = scene != nullptr;
  host->key = key;
  host->window = application_ ? gtk_application_window_new(application_) : gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(host->window), scene && !scene->title().empty() ? scene->title().c_str() : "Tomelet");
  gtk_window_set_default_size(GTK_WINDOW(host->window), std::max(1, whole(window->bounds().width())),
                              std::max(1, whole(window->bounds().height())));
  host->root = newFrameContainer();
  gtk_window_set_child(GTK_WINDOW(host->window), host->root);
  host->dimming = newFrameContainer();
  gtk_widget_set_can_target(host->dimming, FALSE);
  gtk_widget_add_css_class(host->dimming, "tomelet-dimming");
  GtkCssProvider* black = gtk_css_provider_new();
  gtk_css_provider_load_from_data(black, "* { background: black; }", -1);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_add_provider(gtk_widget_get_style_context(host->dimming), GTK_STYLE_PROVIDER(black),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(black);
  placeChild(host->root, host->dimming, {});
  Host* raw = host.get();
  std::weak_ptr<Presenter> weak = weak_from_this();
  setSizeHook(host->root, [weak, raw](ui::Size size) {
    if (auto self = weak.lock()) self->hostResized(*raw, size);
  });
  struct Link {
    std::weak_ptr<Presenter> presenter;
    Host* host;
  };
  auto* link = new Link{weak, raw};
  host->handlers.push_back(g_signal_connect_data(
      host->window, "close-request", asCallback(+[](GtkWindow*, gpointer data) -> gboolean {
        auto* link = static_cast<Link*>(data);
        if (auto self = link->presenter.lock()) self->closeRequested(*link->host);
        return TRUE;  // the model decides; the window goes when its scene or window does
      }),
      link, +[](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0)));
  host->handlers.push_back(g_signal_connect_data(
      host->window, "notify::is-active", asCallback(+[](GObject*, GParamSpec*, gpointer data) {
        auto* link = static_cast<Link*>(data);
        if (auto self = link->presenter.lock()) self->hostActivityChanged(*link->host);
      }),
      new Link{weak, raw}, +[](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0)));
  hosts_.push_back(std::move(host));
  refreshDimming();
  return *raw;
}

void Presenter::adoptWindow(const std::shared_ptr<ui::Window>& window) {
  if (nodes_.count(window.get())) return;
  Host& host = hostFor(window);
  host.windows.push_back({window.get(), window});
  build(window, nullptr);
  place(*window);
  orderWindows(host);
  showOrHide(host);
}

void Presenter::windowChanged(const std::shared_ptr<ui::Window>& window, const std::set<std::string>& properties) {
  Host* host = hostOf(*window);
  if (!host) return;
  if (properties.count("windowScene")) {
    void const* key = window->windowScene() ? static_cast<const void*>(window->windowScene().get()) : window.get();
    if (key != host->key) {
      std::erase_if(host->windows, [&](const auto& member) { return member.key == window.get(); });
      forget(window.get());
      showOrHide(*host);
      if (!window->isHidden()) adoptWindow(window);
      return;
    }
  }
  if (properties.count("hidden")) showOrHide(*host);
  if (properties.count("windowLevel")) orderWindows(*host);
  if (properties.count("frame")) {
    int width = whole(window->bounds().width()), height = whole(window->bounds().height());
    if (gtk_widget_get_width(host->root) != width || gtk_widget_get_height(host->root) != height) {
      gtk_window_set_default_size(GTK_WINDOW(host->window), std::max(1, width), std::max(1, height));
    }
  }
  if (properties.count("firstResponder")) syncFocus(*window);
  if (properties.count("keyWindow") && window->isKeyWindow() && !gtk_window_is_active(GTK_WINDOW(host->window)) &&
      gtk_widget_get_visible(host->window)) {
    gtk_window_present(GTK_WINDOW(host->window));
  }
}

void Presenter::orderWindows(Host& host) {
  std::vector<std::shared_ptr<ui::Window>> windows;
  for (const auto& member : host.windows) {
    if (auto window = member.window.lock()) windows.push_back(window);
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  for (const auto& window : windows) {
    if (auto it = nodes_.find(window.get()); it != nodes_.end())
      gtk_widget_insert_before(it->second->widget, host.root, nullptr);
  }
  gtk_widget_insert_before(host.dimming, host.root, nullptr);
}

void Presenter::showOrHide(Host& host) {
  bool shown = false;
  for (const auto& member : host.windows) {
    if (auto window = member.window.lock(); window && !window->isHidden()) shown = true;
  }
  if (shown && !gtk_widget_get_visible(host.window))
    gtk_window_present(GTK_WINDOW(host.window));
  else if (!shown && gtk_widget_get_visible(host.window))
    gtk_widget_set_visible(host.window, FALSE);
}

void Presenter::hostResized(Host& host, ui::Size size) {
  placeChild(host.root, host.dimming, {size, {size.width / 2, size.height / 2}, {}});
  for (const auto& member : host.windows) {
    auto window = member.window.lock();
    if (!window || window->bounds().size == size) continue;
    window->setFrame({{0, 0}, size});
    place(*window);  // in this same allocation; its content follows on the model's next layout
  }
}

void Presenter::hostActivityChanged(Host& host) {
  bool active = gtk_window_is_active(GTK_WINDOW(host.window));
  if (auto scene = host.scene.lock(); scene && scene->activationState() != ui::SceneActivationState::Unattached) {
    scene->setActivationState(active ? ui::SceneActivationState::ForegroundActive
                                     : ui::SceneActivationState::ForegroundInactive);
  }
  if (active) {
    // The window that takes the keyboard: the model's key window when it is here, else the topmost shown.
    bool keyHere = false;
    std::shared_ptr<ui::Window> topmost;
    for (const auto& member : host.windows) {
      auto window = member.window.lock();
      if (!window || window->isHidden()) continue;
      keyHere = keyHere || window->isKeyWindow();
      if (!topmost || window->windowLevel() >= topmost->windowLevel()) topmost = window;
    }
    if (!keyHere && topmost) topmost->makeKeyWindow();
  }
  services_->activeWindowChanged();
}

void Presenter::closeRequested(Host& host) {
  auto app = ui::Application::sharedApplication();
  if (auto scene = host.scene.lock()) {
    const auto& connected = app->connectedScenes();
    if (std::find(connected.begin(), connected.end(), scene) != connected.end()) {
      app->disconnectScene(scene);
      return;
    }
  }
  // Windows of no connected scene are hidden; their GTK window follows.
  for (const auto& member : host.windows) {
    if (auto window = member.window.lock()) window->setHidden(true);
  }
}

void Presenter::dropGoneHosts() {
  const auto& connected = ui::Application::sharedApplication()->connectedScenes();
  std::vector<Host*> gone;
  for (auto& host : hosts_) {
    // Windows that died leave their widgets behind; their GTK window goes when none is left, or when
    // its scene disconnects.
    for (const auto& member : host->windows) {
      if (member.window.expired()) forget(member.key);
    }
    std::erase_if(host->windows, [](const auto& member) { return member.window.expired(); });
    auto scene = host->scene.lock();
    bool isConnected = scene && std::find(connected.begin(), connected.end(), scene) != connected.end();
    host->wasConnected = host->wasConnected || isConnected;
    bool disconnected = host->ofScene && (!scene || (host->wasConnected && !isConnected));
    if (disconnected || host->windows.empty()) gone.push_back(host.get());
  }
  for (Host* host : gone) destroyHost(*host);
}

void Presenter::destroyHost(Host& host) {
  for (const auto& member : host.windows) forget(member.key);
  GtkWidget* window = host.window;
  for (gulong handler : host.handlers) g_signal_handler_disconnect(window, handler);
  std::erase_if(hosts_, [&](const auto& h) { return h.get() == &host; });
  gtk_window_destroy(GTK_WINDOW(window));
}

void Presenter::refreshDimming() {
  double alpha = ui::Screen::mainScreen()->dimmingOverlayAlpha();
  for (auto& host : hosts_) {
    gtk_widget_set_opacity(host->dimming, alpha);
    setShown(host->dimming, alpha > 0);
  }
}

void Presenter::syncFocus(const ui::Window& window) {
  auto responder = std::dynamic_pointer_cast<ui::View>(window.firstResponder());
  auto it = responder ? nodes_.find(responder.get()) : nodes_.end();
  Host* host = hostOf(window);
  if (!host) return;
  ReconcileScope scope;
  if (it != nodes_.end()) {
    GtkWidget* target = it->second->focusable ? it->second->focusable : it->second->widget;
    if (!gtk_widget_has_focus(target)) gtk_widget_grab_focus(target);
    return;
  }
  GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(host->window));
  // A find bar's entry is not the model's responder: it keeps the keyboard while it shows.
  if (focused && (GTK_IS_TEXT(focused) || GTK_IS_TEXT_VIEW(focused)) &&
      !gtk_widget_get_ancestor(focused, GTK_TYPE_SEARCH_BAR))
    gtk_root_set_focus(GTK_ROOT(host->window), nullptr);
}

// --- inspection and GTK-side input

namespace {

Presenter::WidgetState stateOf(GtkWidget* widget) {
  Presenter::WidgetState state;
  state.kind = G_OBJECT_TYPE_NAME(widget);
  state.visible = gtk_widget_get_visible(widget);
  state.sensitive = gtk_widget_is_sensitive(widget);
  state.opacity = gtk_widget_get_opacity(widget);
  state.focused = gtk_widget_has_focus(widget) ||
                  (gtk_widget_get_focus_child(widget) && gtk_widget_has_focus(gtk_widget_get_focus_child(widget)));
  if (GTK_IS_LABEL(widget)) state.text = gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_EDITABLE(widget)) state.text = gtk_editable_get_text(GTK_EDITABLE(widget));
  if (GTK_IS_ENTRY(widget) && gtk_entry_get_placeholder_text(GTK_ENTRY(widget))) {
    state.detail = gtk_entry_get_placeholder_text(GTK_ENTRY(widget));
  }
  if (GTK_IS_ENTRY(widget)) {
    GtkWidget* text = GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(widget)));
    state.focused = gtk_widget_has_focus(text);
  }
  if (GTK_IS_SWITCH(widget)) state.value = gtk_switch_get_state(GTK_SWITCH(widget));
  if (GTK_IS_SPINNER(widget)) state.value = gtk_spinner_get_spinning(GTK_SPINNER(widget));
  if (GTK_IS_SCROLLED_WINDOW(widget)) {
    GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
    if (GTK_IS_VIEWPORT(child)) child = gtk_viewport_get_child(GTK_VIEWPORT(child));
    if (GTK_IS_TEXT_VIEW(child)) {
      state.text = bufferText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(child)));
      state.focused = gtk_widget_has_focus(child);
    }
  }
  if (GTK_IS_BUTTON(widget)) {
    // A button's title is in the label of its content.
    for (GtkWidget* w = gtk_button_get_child(GTK_BUTTON(widget)); w; w = gtk_widget_get_first_child(w)) {
      if (GTK_IS_LABEL(w)) {
        state.text = gtk_label_get_text(GTK_LABEL(w));
        break;
      }
      for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_LABEL(c) && gtk_widget_get_visible(c)) state.text = gtk_label_get_text(GTK_LABEL(c));
      }
      if (!state.text.empty()) break;
    }
    if (gtk_button_get_label(GTK_BUTTON(widget))) state.text = gtk_button_get_label(GTK_BUTTON(widget));
  }
  if (isFrameContainer(widget) && gtk_widget_has_css_class(widget, "linked")) {
    long index = 0;
    state.value = -1;
    for (GtkWidget* part = gtk_widget_get_first_child(widget); part;
         part = gtk_widget_get_next_sibling(part), ++index) {
      state.items.push_back(gtk_button_get_label(GTK_BUTTON(part)) ? gtk_button_get_label(GTK_BUTTON(part)) : "");
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(part))) state.value = static_cast<double>(index);
    }
  }
  int ignored = 0, width = 0, height = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, &width, nullptr, nullptr);
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &ignored, &height, nullptr, nullptr);
  state.natural = {static_cast<double>(width), static_cast<double>(height)};
  // Where GTK put it: the bounding box of its allocation, turned as it is, in its container.
  graphene_rect_t bounds;
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (parent && gtk_widget_get_width(widget) > 0 && gtk_widget_compute_bounds(widget, parent, &bounds)) {
    auto round = [](float v) { return std::round(v * 2) / 2; };  // half points: a centre may fall between pixels
    state.frame = ui::Rect::make(round(bounds.origin.x), round(bounds.origin.y), round(bounds.size.width),
                                 round(bounds.size.height));
  }
  return state;
}

Presenter::WidgetState windowStateOf(GtkWidget* window) {
  Presenter::WidgetState state;
  state.kind = G_OBJECT_TYPE_NAME(window);
  state.visible = gtk_widget_get_mapped(window);
  state.focused = gtk_window_is_active(GTK_WINDOW(window));
  if (const char* title = gtk_window_get_title(GTK_WINDOW(window))) state.text = title;
  state.frame = ui::Rect::make(0, 0, gtk_widget_get_width(window), gtk_widget_get_height(window));
  state.detail = adw_style_manager_get_dark(adw_style_manager_get_default()) ? "dark" : "light";
  return state;
}

}  // namespace

std::optional<Presenter::WidgetState> Presenter::widgetState(const ui::View& view) const {
  auto it = nodes_.find(&view);
  if (it == nodes_.end()) return std::nullopt;
  WidgetState state = stateOf(it->second->widget);
  if (it->second->table) state.items = it->second->table->shownTexts();
  if (it->second->split) {
    state.value = it->second->split->isFolded();
    state.detail = it->second->split->visibleColumn();
  }
  if (it->second->tabs) {
    state.items = it->second->tabs->titles();
    state.value = it->second->tabs->shownIndex();
  }
  return state;
}

std::optional<Presenter::WidgetState> Presenter::presentationState(const ui::ViewController& presented) const {
  auto view = presented.viewIfLoaded();
  if (!view) return std::nullopt;
  if (auto it = nodes_.find(view.get()); it != nodes_.end() && it->second->dialog) {
    auto* dialog = ADW_MESSAGE_DIALOG(it->second->dialog);
    WidgetState state = windowStateOf(it->second->dialog);
    state.text = adw_message_dialog_get_heading(dialog) ? adw_message_dialog_get_heading(dialog) : "";
    state.detail = adw_message_dialog_get_body(dialog) ? adw_message_dialog_get_body(dialog) : "";
    auto* alert = dynamic_cast<const ui::AlertController*>(&presented);
    for (std::size_t i = 0; alert && i < alert->actionButtons().size(); ++i) {
      std::string id = "action" + std::to_string(i);
      if (adw_message_dialog_has_response(dialog, id.c_str()))
        state.items.push_back(adw_message_dialog_get_response_label(dialog, id.c_str()));
    }
    return state;
  }
  // A popover: the container above the popover's view.
  for (auto v = view->superview(); v; v = v->superview()) {
    auto it = nodes_.find(v.get());
    if (it == nodes_.end() || it->second->kind != Kind::PopoverHost) continue;
    GtkPopover* popover = GTK_POPOVER(it->second->widget);
    WidgetState state = stateOf(it->second->widget);
    state.visible = gtk_widget_get_mapped(it->second->widget);
    state.hasArrow = gtk_popover_get_has_arrow(popover);
    state.detail = positionName(gtk_popover_get_position(popover));
    state.items = shareTitles(it->second->widget);
    GdkRectangle pointing;
    if (gtk_popover_get_pointing_to(popover, &pointing))
      state.frame = ui::Rect::make(pointing.x, pointing.y, pointing.width, pointing.height);
    return state;
  }
  return std::nullopt;
}

std::optional<Presenter::WidgetState> Presenter::windowState(const ui::Window& window) const {
  Host* host = hostOf(window);
  if (!host) return std::nullopt;
  return windowStateOf(host->window);
}

std::optional<Presenter::WidgetState> Presenter::dimmingState(const ui::Window& window) const {
  Host* host = hostOf(window);
  if (!host) return std::nullopt;
  WidgetState state = stateOf(host->dimming);
  state.visible = gtk_widget_get_mapped(host->dimming);
  return state;
}

bool Presenter::isInhibitingIdle() const { return services_->isInhibitingIdle(); }

bool Presenter::activateWidget(const ui::View& view) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end() || !gtk_widget_is_sensitive(it->second->widget)) return false;
  GtkWidget* widget = it->second->widget;
  // An entry is activated as the Enter key does.
  if (GTK_IS_ENTRY(widget)) {
    g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(widget)), "activate");
    return true;
  }
  return gtk_widget_activate(widget);
}

bool Presenter::insertText(const ui::View& view, const std::string& text) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end() || !it->second->focusable) return false;
  GtkWidget* target = it->second->focusable;
  if (GTK_IS_EDITABLE(target)) {
    int position = gtk_editable_get_position(GTK_EDITABLE(target));
    gtk_editable_insert_text(GTK_EDITABLE(target), text.c_str(), static_cast<int>(text.size()), &position);
    gtk_editable_set_position(GTK_EDITABLE(target), position);
    return true;
  }
  if (GTK_IS_TEXT_VIEW(target)) {
    gtk_text_buffer_insert_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(target)), text.c_str(),
                                     static_cast<int>(text.size()));
    return true;
  }
  return false;
}

bool Presenter::respondToAlert(const ui::AlertController& alert, const std::string& title) {
  auto view = alert.viewIfLoaded();
  auto it = view ? nodes_.find(view.get()) : nodes_.end();
  if (it == nodes_.end() || !it->second->dialog) return false;
  auto* dialog = ADW_MESSAGE_DIALOG(it->second->dialog);
  for (std::size_t i = 0; i < alert.actionButtons().size(); ++i) {
    std::string id = "action" + std::to_string(i);
    if (!adw_message_dialog_has_response(dialog, id.c_str()) ||
        title != adw_message_dialog_get_response_label(dialog, id.c_str()) ||
        !adw_message_dialog_get_response_enabled(dialog, id.c_str())) {
      continue;
    }
    adw_message_dialog_response(dialog, id.c_str());
    gtk_window_close(GTK_WINDOW(dialog));
    return true;
  }
  return false;
}

void Presenter::bringForward(const ui::Window& window) {
  if (Host* host = hostOf(window); host && gtk_widget_get_visible(host->window))
    gtk_window_present(GTK_WINDOW(host->window));
}

bool Presenter::closeWindow(const ui::Window& window) {
  Host* host = hostOf(window);
  if (!host) return false;
  gtk_window_close(GTK_WINDOW(host->window));
  return true;
}

std::optional<Presenter::WidgetState> Presenter::editMenuState(const ui::EditMenuInteraction& interaction) const {
  auto it = editMenus_.find(&interaction);
  if (it == editMenus_.end()) return std::nullopt;
  GtkWidget* popover = it->second->widget();
  WidgetState state = stateOf(popover);
  state.visible = gtk_widget_get_mapped(popover);
  state.items = it->second->titles();
  GdkRectangle pointing;
  if (gtk_popover_get_pointing_to(GTK_POPOVER(popover), &pointing))
    state.frame = ui::Rect::make(pointing.x, pointing.y, pointing.width, pointing.height);
  return state;
}

bool Presenter::pickEditMenuItem(const ui::EditMenuInteraction& interaction, const std::string& title) {
  auto it = editMenus_.find(&interaction);
  return it != editMenus_.end() && it->second->activate(title);
}

GtkWidget* Presenter::documentPickerDialog(const ui::DocumentPickerViewController& picker) const {
  auto view = picker.viewIfLoaded();
  auto container = view ? view->superview() : nullptr;
  auto it = container ? nodes_.find(container.get()) : nodes_.end();
  if (it == nodes_.end() || !it->second->chooser) return nullptr;
  return it->second->chooser->fallbackDialog();
}

std::optional<Presenter::FileChooserState> Presenter::documentPickerState(
    const ui::DocumentPickerViewController& picker) const {
  GtkWidget* dialog = documentPickerDialog(picker);
  if (!dialog) return std::nullopt;
  FileChooserState state;
  state.visible = gtk_widget_get_mapped(dialog);
  state.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  auto window = picker.viewIfLoaded() ? picker.viewIfLoaded()->window() : nullptr;
  Host* host = window ? hostOf(*window) : nullptr;
  state.transientForWindow = host && gtk_window_get_transient_for(GTK_WINDOW(dialog)) == GTK_WINDOW(host->window);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  state.selectMultiple = gtk_file_chooser_get_select_multiple(chooser);
  GListModel* filters = gtk_file_chooser_get_filters(chooser);
  for (guint i = 0, n = g_list_model_get_n_items(filters); i < n; ++i) {
    auto* filter = GTK_FILE_FILTER(g_list_model_get_item(filters, i));
    state.filters.emplace_back(gtk_file_filter_get_name(filter) ? gtk_file_filter_get_name(filter) : "");
    g_object_unref(filter);
  }
  g_object_unref(filters);
  GListModel* files = gtk_file_chooser_get_files(chooser);
  for (guint i = 0, n = g_list_model_get_n_items(files); i < n; ++i) {
    auto* file = G_FILE(g_list_model_get_item(files, i));
    if (char* path = g_file_get_path(file)) {
      state.selected.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  return state;
}

bool Presenter::selectInDocumentPicker(const ui::DocumentPickerViewController& picker, const std::string& path) {
  GtkWidget* dialog = documentPickerDialog(picker);
  if (!dialog) return false;
  GFile* file = g_file_new_for_path(path.c_str());
  bool selected = gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), file, nullptr);
  g_object_unref(file);
  return selected;
}

bool Presenter::respondToDocumentPicker(const ui::DocumentPickerViewController& picker, bool open) {
  GtkWidget* dialog = documentPickerDialog(picker);
  if (!dialog) return false;
  gtk_dialog_response(GTK_DIALOG(dialog), open ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  return true;
}

GtkWidget* Presenter::popoverOf(const ui::ViewController& presented) const {
  auto view = presented.viewIfLoaded();
  for (auto v = view ? view->superview() : nullptr; v; v = v->superview()) {
    auto it = nodes_.find(v.get());
    if (it != nodes_.end() && it->second->kind == Kind::PopoverHost) return it->second->widget;
  }
  return nullptr;
}

bool Presenter::activatePresentationAction(const ui::ViewController& presented, const std::string& action) {
  GtkWidget* popover = popoverOf(presented);
  return popover && gtk_widget_activate_action(popover, action.c_str(), nullptr);
}

namespace {

// Whether a toplevel window of the GTK type is on the display.
bool isShowingToplevel(GType type) {
  GListModel* toplevels = gtk_window_get_toplevels();
  bool shown = false;
  for (guint i = 0, n = g_list_model_get_n_items(toplevels); i < n && !shown; ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    shown = g_type_is_a(G_OBJECT_TYPE(window), type) && gtk_widget_get_mapped(window);
    g_object_unref(window);
  }
  return shown;
}

}  // namespace

bool Presenter::isShowingPrintDialog() const { return isShowingToplevel(GTK_TYPE_PRINT_UNIX_DIALOG); }

bool Presenter::isShowingFileChooser() const { return isShowingToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG); }

std::optional<Presenter::WidgetState> Presenter::findBarState(const ui::FindInteraction& interaction) const {
  auto it = findBars_.find(&interaction);
  if (it == findBars_.end() || it->second.interaction.lock().get() != &interaction) return std::nullopt;
  GtkWidget* bar = it->second.bar->widget();
  WidgetState state = stateOf(bar);
  state.visible = gtk_widget_get_mapped(bar) && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar));
  GtkWidget* entry = it->second.bar->entry();
  state.text = gtk_editable_get_text(GTK_EDITABLE(entry));
  state.focused = gtk_widget_has_focus(GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(entry))));
  return state;
}

bool Presenter::writeSnapshot(const ui::Window& window, const std::string& path) const {
  Host* host = hostOf(window);
  return host && writeWindowPng(host->window, path);
}

bool Presenter::scrollTable(const ui::View& table, double dy) {
  auto it = nodes_.find(&table);
  if (it == nodes_.end() || !it->second->table) return false;
  it->second->table->scrollBy(dy);
  return true;
}

std::size_t Presenter::widgetsMade() const { return widgetsMade_ + TableList::rowWidgetsMade(); }

namespace {

// A point in a widget's coordinates, on its X window.
std::optional<Presenter::NativePoint> nativePointIn(GtkWidget* widget, double x, double y) {
  GtkNative* native = gtk_widget_get_native(widget);
  if (!native || !gtk_widget_get_mapped(widget)) return std::nullopt;
  unsigned long xWindow = x11WindowOf(gtk_native_get_surface(native));
  if (!xWindow) return std::nullopt;
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  graphene_point_t out;
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return std::nullopt;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  return Presenter::NativePoint{xWindow, static_cast<int>(std::lround(out.x + dx)),
                                static_cast<int>(std::lround(out.y + dy))};
}

}  // namespace

std::optional<Presenter::NativePoint> Presenter::nativePoint(const ui::View& view, ui::Point point) const {
  auto it = nodes_.find(&view);
  if (it == nodes_.end()) return std::nullopt;
  ui::Point origin = view.bounds().origin;
  return nativePointIn(it->second->widget, point.x - origin.x, point.y - origin.y);
}

std::optional<Presenter::NativePoint> Presenter::presentationItemPoint(const ui::ViewController& presented,
                                                                        const std::string& title) const {
  GtkWidget* popover = popoverOf(presented);
  GtkWidget* button = popover ? shareButton(popover, title) : nullptr;
  if (!button) return std::nullopt;
  return nativePointIn(button, gtk_widget_get_width(button) / 2.0, gtk_widget_get_height(button) / 2.0);
}

}  // namespace gtk
