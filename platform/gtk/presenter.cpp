/*
 * Mirrors the ui model in GTK widgets. Each view gets a Node, keyed by the view's address, holding
 * a weak pointer to the view, its parent, its children in model order and a Mirror made for it.
 * Model windows share a Host, one GTK window per scene or per sceneless window, whose root stacks
 * their widgets by window level under a dimming layer. modelDidChange, the change observer set by
 * install, routes each batch to views, windows, scenes, menus, printing, find bars and the
 * clipboard. Host signal handlers send closing, activation and focus loss back to the model.
 */
#include "platform/gtk/presenter.h"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gtk/clipboard_mirror.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/edit_menu.h"
#include "platform/gtk/find_bar.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/gtk_init.h"
#include "platform/gtk/key_commands.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/presenter_host.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/scene.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "platform/web/web_view.h"

namespace gtk {

namespace {

// Rounds to the nearest whole number and clamps at 0: -0.4 and -3 both give 0, 2.5 gives 3.
int nonNegativeWhole(double v) { return std::max(0, static_cast<int>(std::lround(v))); }

}  // namespace

// The presenter is made the change observer before any window is adopted, so later changes reach
// it. Only windows shown now are adopted; a hidden one is adopted in update when a change arrives
// for it while it is shown.
std::shared_ptr<Presenter> Presenter::install(GtkApplication* application) {
  ensureGtk();
  // Held in a shared_ptr from the start, because hostFor and printRequested take weak_from_this.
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

// Edit menus and find bars go first, then every host with its windows' nodes, then any node left.
// destroyHost and forget each erase what they are given, so both loops end.
Presenter::~Presenter() {
  editMenus_.clear();
  findBars_.clear();
  while (!hosts_.empty()) destroyHost(*hosts_.front());
  while (!nodes_.empty()) forget(nodes_.begin()->first);
}

// --- the tree of widgets

const Node* Presenter::nodeOf(const ui::View& view) const {
  auto it = nodes_.find(&view);
  return it == nodes_.end() ? nullptr : it->second.get();
}

// The GTK window is found through the view's model window; a view outside any window, or in a
// window with no host, gives null.
GtkWindow* Presenter::gtkWindowOf(const ui::View& view) const {
  auto window = view.window();
  Host* host = window ? hostOf(*window) : nullptr;
  return host ? GTK_WINDOW(host->window) : nullptr;
}

Mirror* Presenter::mirrorOf(const ui::View& view) const {
  const Node* node = nodeOf(view);
  return node ? node->mirror.get() : nullptr;
}

void Presenter::placeSubviews(const ui::View& view) {
  for (const auto& subview : view.subviews()) place(*subview);
}

// Returns the node only while its weak view is still this very view. A node whose view has died is
// forgotten together with its subtree and null is returned, so the caller builds afresh.
Node* Presenter::liveNodeOf(const std::shared_ptr<ui::View>& view) {
  auto it = nodes_.find(view.get());
  if (it == nodes_.end()) return nullptr;
  // A node whose view died this turn may share its address with a new view.
  if (it->second->view.lock() == view) return it->second.get();
  forget(view.get());
  return nullptr;
}

// Any node already at this address is forgotten first. The node is put into nodes_ before its
// mirror is made.
void Presenter::build(const std::shared_ptr<ui::View>& view, const ui::View* parent) {
  if (nodes_.count(view.get())) forget(view.get());
  // Counts every node built, rebuilds included.
  ++widgetsMade_;
  auto owned = std::make_unique<Node>();
  Node& node = *owned;
  nodes_[view.get()] = std::move(owned);
  node.view = view;
  node.parent = parent;
  auto owner = parent ? nodes_.find(parent) : nodes_.end();
  // The parent's mirror is passed as owner; a view with no parent, or whose parent has no node,
  // gets null.
  node.mirror = makeMirror(view, owner != nodes_.end() ? owner->second->mirror.get() : nullptr, *this);
  // A mirror moved by another view's bounds is registered under that view, which has no node of
  // its own, so update can reach the moved view when those bounds change.
  if (const ui::View* mover = node.mirror->movedByBoundsOf()) movers_[mover] = view.get();
  // The new mirror gets one refresh with every change, and builds its children only when it
  // mirrors subviews.
  node.mirror->refresh(*view, Changes::all());
  if (node.mirror->mirrorsSubviews()) syncChildren(view);
}

// Children still parented here are forgotten first, depth first; a child whose node now names
// another parent keeps its node. The loop runs over a copy of the children, and the node is looked
// up again afterwards.
void Presenter::forget(const ui::View* view) {
  auto it = nodes_.find(view);
  if (it == nodes_.end()) return;
  // Subviews that moved to another mirrored view are that view's now.
  auto children = it->second->children;
  for (const auto* child : children) {
    if (auto c = nodes_.find(child); c != nodes_.end() && c->second->parent == view) forget(child);
  }
  it = nodes_.find(view);
  // Moved out of the map so the node and its mirror are destroyed only at the end of this
  // function, after the widget has left its parent.
  auto node = std::move(it->second);
  nodes_.erase(it);
  // Mover entries that point at this view are dropped, so a later bounds change of its mover no
  // longer reaches it.
  std::erase_if(movers_, [&](const auto& entry) { return entry.second == view; });
  // Out of the window first: what the mirror lets go of then is no longer shown.
  {
    ReconcileScope scope;  // a focused entry that goes raises focus signals
    removeFromParent(node->mirror->widget());
  }
}

void Presenter::place(const ui::View& view) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end()) return;
  Node& node = *it->second;
  // A top-level window is placed in its host's root at its bounds' size, centred at half that
  // size: bounds of 390x844 give a centre of (195, 422).
  if (auto* window = dynamic_cast<const ui::Window*>(&view); window && !node.parent) {
    // Every window of a scene fills the GTK window, as the phone's fill the screen.
    Host* host = hostOf(*window);
    if (!host) return;
    ui::Size size = view.bounds().size;
    placeChild(host->root, node.mirror->widget(), {size, {size.width / 2, size.height / 2}, {}});
    return;
  }
  // Any other view is placed by its parent's mirror; a view whose parent has no node stays where
  // it is.
  auto parent = nodes_.find(node.parent);
  if (parent != nodes_.end()) parent->second->mirror->placeSubview(view, *node.mirror);
}

// Reconciles a node's children with the view's subviews; equal lists return at once without
// telling the mirror.
void Presenter::syncChildren(const std::shared_ptr<ui::View>& view) {
  Node* node = nodes_.at(view.get()).get();
  std::vector<const ui::View*> wanted;
  for (const auto& subview : view->subviews()) wanted.push_back(subview.get());
  if (wanted == node->children) return;
  // Views that left go with their widgets, unless the mirror keeps them for their return; the
  // others stay, in the model's order.
  std::vector<const ui::View*> kept;
  for (const auto* child : std::vector<const ui::View*>(node->children)) {
    if (std::find(wanted.begin(), wanted.end(), child) != wanted.end()) continue;
    auto c = nodes_.find(child);
    // Only children still parented here are handled; one that has moved to another node belongs to
    // that node.
    if (c == nodes_.end() || c->second->parent != view.get()) continue;
    auto left = c->second->view.lock();
    // Kept leavers are appended after the wanted children, so the lists differ on the next sync
    // and the mirror is asked again whether to keep them.
    if (left && node->mirror->keepsLeavingSubview(*left))
      kept.push_back(child);
    else
      forget(child);
  }
  node->children = wanted;
  node->children.insert(node->children.end(), kept.begin(), kept.end());
  // For each subview in model order: a missing or stale node is built, a node parented elsewhere
  // is taken from the old parent's list and reparented here, and each is placed only when this
  // mirror is a container.
  for (const auto& subview : view->subviews()) {
    Node* child = liveNodeOf(subview);
    if (!child) {
      build(subview, view.get());
    } else if (child->parent != view.get()) {
      // Moved here from another mirrored view: the widget moves with it.
      if (auto old = nodes_.find(child->parent); old != nodes_.end()) std::erase(old->second->children, subview.get());
      child->parent = view.get();
    }
    if (node->mirror->container()) place(*subview);
  }
  std::vector<GtkWidget*> widgets;
  // The mirror gets the widgets of the wanted subviews only, in model order; kept leavers are not
  // among them.
  for (const auto* child : wanted) widgets.push_back(nodes_.at(child)->mirror->widget());
  node->mirror->subviewsChanged(*view, widgets);
}

// Applies one view's changed properties.
void Presenter::update(const std::shared_ptr<ui::View>& view, const std::set<std::string>& properties) {
  Changes changes = Changes::ofView(properties);
  Node* node = liveNodeOf(view);
  // With no live node: a shown window is adopted, a view that moves another view places that view
  // again on a bounds change, and otherwise the superview's mirror hears of it, for a subview it
  // draws itself.
  if (!node) {
    if (auto window = std::dynamic_pointer_cast<ui::Window>(view); window && !window->isHidden()) {
      adoptWindow(window);
      return;
    }
    // A page's scroll view is its web view's: a pull past an edge moves the page's widget.
    if (auto mover = movers_.find(view.get()); mover != movers_.end()) {
      auto it = nodes_.find(mover->second);
      auto moved = it != nodes_.end() ? it->second->view.lock() : nullptr;
      if (moved && changes.has("bounds")) place(*moved);
      return;
    }
    // A subview that its superview's widget shows itself (a button's title label).
    if (auto superview = view->superview()) {
      if (auto it = nodes_.find(superview.get()); it != nodes_.end() && it->second->view.lock() == superview)
        it->second->mirror->subviewChanged(*superview);
    }
    return;
  }
  // Window changes go first: a windowScene change can forget this node and adopt the window under
  // another host, after which nothing more is done here.
  if (auto window = std::dynamic_pointer_cast<ui::Window>(view)) {
    windowChanged(window, properties);
    if (!liveNodeOf(view)) return;  // it moved to another scene's window
  }
  // Subviews are synced first, then the view is placed, then the node is fetched again before its
  // mirror is refreshed.
  if (changes.has("subviews") && liveNodeOf(view)->mirror->mirrorsSubviews()) syncChildren(view);
  if (changes.has("frame") || changes.has("transform")) place(*view);
  node = liveNodeOf(view);
  node->mirror->refresh(*view, changes);
  // A bounds change moves the origin the subviews are placed from, so every subview is placed
  // again when this mirror holds them.
  if (changes.has("bounds") && node->mirror->container()) placeSubviews(*view);
  // The parent's mirror hears of every change to a child it holds.
  if (auto parent = nodes_.find(node->parent); parent != nodes_.end()) {
    if (auto superview = parent->second->view.lock()) parent->second->mirror->subviewChanged(*superview);
  }
  // A cell's accessory view takes the colour of the cell's selection.
  if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view);
      cell && (changes.has("selected") || changes.has("highlighted") || changes.has("selectionStyle"))) {
    // The accessory gets a full refresh only when it has a node.
    if (auto accessory = cell->accessoryView(); accessory && nodes_.count(accessory.get()))
      nodes_.at(accessory.get())->mirror->refresh(*accessory, Changes::all());
  }
}

// Its controller, or what the controller shows of its own, changed: the view's mirror follows.
void Presenter::controllerChanged(const ui::View& view) {
  if (auto it = nodes_.find(&view); it != nodes_.end()) it->second->mirror->refresh(view, Changes::ofController());
}

// --- changes

void Presenter::modelDidChange(const std::vector<ui::Change>& changes) {
  // Hosts are pruned first, so the nodes of windows that have died are forgotten before this
  // batch's changes are applied.
  auto app = ui::Application::sharedApplication();
  dropGoneHosts();
  // These flags gather work done once per batch, after every change has been applied.
  bool dimming = false, styleOverride = false, scenes = false, controllerParts = false;
  for (const auto& change : changes) {
    auto object = change.object.lock();
    // Objects that died before the batch is handled are skipped.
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
      // A scene's new title goes to every host keyed by that scene.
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
    } else if (std::dynamic_pointer_cast<ui::AlertAction>(object) || std::dynamic_pointer_cast<ui::TabBarItem>(object)) {
      controllerParts = true;
    } else if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(object)) {
      if (change.properties.count("overrideUserInterfaceStyle")) styleOverride = true;
      // A split view's collapsing and columns, a tab bar controller's screens and selection, an alert's texts.
      if (auto view = controller->viewIfLoaded()) controllerChanged(*view);
    }
  }
  // An alert action or a tab's item does not know its controller: every mirror that shows a
  // controller's own things looks again.
  if (controllerParts) {
    // Views are gathered into a list before any refresh, so nodes_ is not iterated while mirrors
    // refresh.
    std::vector<std::shared_ptr<ui::View>> views;
    for (const auto& [key, node] : nodes_) {
      if (auto view = node->view.lock()) views.push_back(view);
    }
    for (const auto& view : views) controllerChanged(*view);
  }
  // Hosts are pruned again after the connected scenes change, so a disconnected scene's GTK window
  // goes in this same batch.
  if (scenes) dropGoneHosts();
  if (dimming) refreshDimming();
  if (styleOverride) services_->interfaceStyleOverrideChanged();
  // Find bars are placed and owed keyboard focus is given on every batch, whatever the batch held.
  placeFindBars();
  for (auto& host : hosts_) giveOwedKeyboard(*host);
}


// --- edit menus

void Presenter::editMenuChanged(const std::shared_ptr<ui::EditMenuInteraction>& interaction) {
  // The menu shown for this interaction is dropped first; a new one is made only while the menu is
  // presented and its view's window has a node.
  editMenus_.erase(interaction.get());
  if (!interaction->isMenuPresented()) return;
  // Hung from the window's widget, pointing at the target in the window.
  auto view = interaction->view();
  auto window = view ? view->window() : nullptr;
  auto host = window ? nodes_.find(window.get()) : nodes_.end();
  if (host == nodes_.end()) return;
  editMenus_[interaction.get()] = std::make_unique<EditMenuPopover>(interaction, host->second->mirror->widget(), *window);
}

// --- printing

void Presenter::printRequested(const std::shared_ptr<ui::PrintInteractionController>& print) {
  // A request that is not presented, or the one already printing, is ignored, so repeated notices
  // of the same request open one dialog.
  if (!print->isPresented() || printing_.lock() == print) return;
  // A page prints through WebKit with the desktop's print dialog; nothing else can be printed.
  auto formatter = print->printFormatter();
  auto page = std::dynamic_pointer_cast<web::WebView>(formatter ? formatter->view() : nullptr);
  auto* engine = page ? dynamic_cast<WebKitEngine*>(&page->engine()) : nullptr;
  Host* host = page && page->window() ? hostOf(*page->window()) : nullptr;
  // Anything but a web view on a WebKit engine inside a hosted window finishes at once as not
  // printed, with an error.
  if (!engine || !host) {
    print->finish(false, base::Error{"UIPrintErrorDomain", 1, {}});
    return;
  }
  // printing_ is held weakly and cleared when the dialog ends; the callback acts on the presenter
  // and on the request only if each still exists.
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
  // A hidden navigator's bar is removed and its page's top inset set back to 0.
  if (!interaction->isFindNavigatorVisible()) {
    if (auto it = findBars_.find(interaction.get()); it != findBars_.end()) {
      insetBelowFindBar(it->second.insetPage, 0);
      findBars_.erase(it);
    }
    return;
  }
  auto& shown = findBars_[interaction.get()];
  // A new entry, or one left by a dead interaction at the same address, gets a new bar.
  if (shown.interaction.lock() != interaction) shown = {interaction, std::make_unique<FindBar>(interaction)};
  // Becoming visible presents the bar; a new search text only updates the text shown.
  if (properties.count("findNavigatorVisible"))
    shown.bar->present();
  else if (properties.count("searchText"))
    shown.bar->showSearchText();
}

// Each turn: the shown bars sit over the top of their web views, wherever those are now, and the
// pages show their tops below them; the bar of a view out of any window waits out of sight until the
// view is shown again.
void Presenter::placeFindBars() {
  for (auto it = findBars_.begin(); it != findBars_.end();) {
    auto interaction = it->second.interaction.lock();
    if (!interaction || !interaction->isFindNavigatorVisible()) {
      insetBelowFindBar(it->second.insetPage, 0);
      it = findBars_.erase(it);
      continue;
    }
    ShownFindBar& shown = it->second;
    FindBar& bar = *shown.bar;
    // The iterator is advanced before the rest of the body, so the continues below need no erase.
    ++it;
    auto view = interaction->view();
    auto window = view ? view->window() : nullptr;
    auto host = window ? nodes_.find(window.get()) : nodes_.end();
    // When the interaction now belongs to another view, the previous page's inset is reset to 0
    // and no longer recorded.
    if (view.get() != shown.insetPage) insetBelowFindBar(std::exchange(shown.insetPage, nullptr), 0);
    // A view outside any hosted window: the bar leaves its parent and waits until the view is in
    // one again.
    if (host == nodes_.end()) {
      removeFromParent(bar.widget());
      continue;
    }
    GtkWidget* content = host->second->mirror->widget();
    bool wasPlaced = gtk_widget_get_parent(bar.widget()) == content;
    // The bar is placed over the view's bounds converted with a null target view.
    bar.place(content, view->convertRectToView(view->bounds(), nullptr));
    setShown(bar.widget(), !view->isHidden());
    const Placement* placed = placementOf(bar.widget());
    shown.insetPage = view.get();
    // The page is inset by the bar's placed height, or 0 while the view is hidden: a bar placed 44
    // high insets the page's top by 44.
    insetBelowFindBar(view.get(), placed && !view->isHidden() ? placed->size.height : 0);
    if (!wasPlaced) bar.present();  // the keyboard goes to an entry that is in a window
  }
}

// Only a page whose node has a WebPageMirror and a live view is inset; null and anything else are
// ignored.
void Presenter::insetBelowFindBar(const ui::View* page, double height) {
  auto node = page ? nodes_.find(page) : nodes_.end();
  if (node == nodes_.end()) return;
  auto view = node->second->view.lock();
  if (auto* mirror = dynamic_cast<WebPageMirror*>(node->second->mirror.get()); mirror && view)
    mirror->setTopInset(*view, height);
}

// --- windows

void Presenter::bringForward(const ui::Window& window) {
  // Only a visible GTK window is raised; a hidden one stays hidden.
  if (Host* host = hostOf(window); host && gtk_widget_get_visible(host->window))
    gtk_window_present(GTK_WINDOW(host->window));
}


// A linear search over every host's members; a member whose window has died does not count.
Presenter::Host* Presenter::hostOf(const ui::Window& window) const {
  for (const auto& host : hosts_) {
    for (const auto& member : host->windows) {
      if (member.key == &window && !member.window.expired()) return host.get();
    }
  }
  return nullptr;
}

// Hosts are keyed by scene, or by the window itself when it has no scene. A scene key also needs
// the host's scene to be that same scene, so a new scene at a dead one's address gets a new host.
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
  // An application window when there is an application, a plain window otherwise.
  host->window = application_ ? gtk_application_window_new(application_) : gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(host->window), scene && !scene->title().empty() ? scene->title().c_str() : "Tomelet");
  // The first size comes from the window's bounds, at least 1 by 1.
  gtk_window_set_default_size(GTK_WINDOW(host->window), std::max(1, nonNegativeWhole(window->bounds().width())),
                              std::max(1, nonNegativeWhole(window->bounds().height())));
  host->root = newFrameContainer();
  gtk_window_set_child(GTK_WINDOW(host->window), host->root);
  // The dimming layer takes no input and is painted black; refreshDimming sets its opacity from
  // the screen.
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
  // Placed with an empty placement now; hostResized gives it the root's size.
  placeChild(host->root, host->dimming, {});
  Host* raw = host.get();
  std::weak_ptr<Presenter> weak = weak_from_this();
  // Root size changes go to hostResized through a weak presenter, so nothing runs once the
  // presenter has gone.
  setSizeHook(host->root, [weak, raw](ui::Size size) {
    if (auto self = weak.lock()) self->hostResized(*raw, size);
  });
  // Each signal handler gets its own Link, freed by the closure's destroy notify when the handler
  // is disconnected or the window destroyed.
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
  // The page keeps the keyboard: when nothing has it any more (what had it was hidden or taken out),
  // it goes back to the model's first responder.
  host->handlers.push_back(g_signal_connect_data(
      host->window, "notify::focus-widget", asCallback(+[](GtkWindow* window, GParamSpec*, gpointer data) {
        auto* link = static_cast<Link*>(data);
        auto self = link->presenter.lock();
        // Focus moving to another widget does nothing; only focus becoming null marks the keyboard
        // as owed and posts giveOwedKeyboard to the window.
        if (!self || gtk_root_get_focus(GTK_ROOT(window))) return;
        link->host->keyboardOwed = true;
        postToWidget(GTK_WIDGET(window), [weak = link->presenter, host = link->host](GtkWidget*) {
          if (auto self = weak.lock()) self->giveOwedKeyboard(*host);
        });
      }),
      new Link{weak, raw}, +[](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0)));
  addKeyCommands(host->window);
  hosts_.push_back(std::move(host));
  // A new host takes the screen's current dimming at once.
  refreshDimming();
  return *raw;
}

// A window that already has a node is ignored. Otherwise it joins its host, gets its widget tree,
// is placed and stacked by level, and the host window is shown if any member is shown.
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
  // A window that moved to another scene leaves its host: its nodes are forgotten, the old host is
  // hidden if no member shows, and the window is adopted under its new key if it is shown.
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
  // The default size follows the frame only when the root is not already that size; a frame set by
  // hostResized from the root's own size therefore changes nothing.
  if (properties.count("frame")) {
    int width = nonNegativeWhole(window->bounds().width()), height = nonNegativeWhole(window->bounds().height());
    if (gtk_widget_get_width(host->root) != width || gtk_widget_get_height(host->root) != height) {
      gtk_window_set_default_size(GTK_WINDOW(host->window), std::max(1, width), std::max(1, height));
    }
  }
  if (properties.count("firstResponder")) syncFocus(*window);
  // Becoming key raises the GTK window only when it is shown and not already active.
  if (properties.count("keyWindow") && window->isKeyWindow() && !gtk_window_is_active(GTK_WINDOW(host->window)) &&
      gtk_widget_get_visible(host->window)) {
    gtk_window_present(GTK_WINDOW(host->window));
  }
}

// Windows are sorted by level, stably, so equal levels keep their order in host.windows. Each
// widget is then moved to the end of the root, drawing above those before it: levels 0, 2, 1 end
// as 0, 1, 2. The dimming layer is moved last, above all of them.
void Presenter::orderWindows(Host& host) {
  std::vector<std::shared_ptr<ui::Window>> windows;
  for (const auto& member : host.windows) {
    if (auto window = member.window.lock()) windows.push_back(window);
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  for (const auto& window : windows) {
    if (auto it = nodes_.find(window.get()); it != nodes_.end())
      gtk_widget_insert_before(it->second->mirror->widget(), host.root, nullptr);
  }
  gtk_widget_insert_before(host.dimming, host.root, nullptr);
}

// The GTK window is shown while any member is unhidden and hidden when none is.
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

// The dimming layer fills the root; each member whose bounds differ from the root's size gets that
// size at origin 0,0 and is placed again.
void Presenter::hostResized(Host& host, ui::Size size) {
  placeChild(host.root, host.dimming, {size, {size.width / 2, size.height / 2}, {}});
  for (const auto& member : host.windows) {
    auto window = member.window.lock();
    if (!window || window->bounds().size == size) continue;
    window->setFrame({{0, 0}, size});
    place(*window);  // in this same allocation; its content follows on the model's next layout
  }
}

// GTK activation sets an attached scene to foreground active or inactive; an unattached scene is
// left as it is.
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
      // The >= lets the later of equal levels win: of two members at level 0, the second is the
      // topmost.
      if (!topmost || window->windowLevel() >= topmost->windowLevel()) topmost = window;
    }
    if (!keyHere && topmost) topmost->makeKeyWindow();
  }
  services_->activeWindowChanged();
}

// A connected scene is disconnected, and its GTK window goes with the host in dropGoneHosts.
// Otherwise every member window is hidden, and the hidden change hides the GTK window through
// showOrHide.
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

// A host goes when none of its windows is left, or when its scene has died or was once connected
// and is no longer. wasConnected keeps a host whose scene has not connected yet.
void Presenter::dropGoneHosts() {
  const auto& connected = ui::Application::sharedApplication()->connectedScenes();
  std::vector<Host*> gone;
  for (auto& host : hosts_) {
    // Windows that died leave their widgets behind; their GTK window goes when none is left, or when
    // its scene disconnects.
    for (const auto& member : host->windows) {
      // Dead windows' nodes are forgotten by their stored address, since no view is left to look
      // them up by.
      if (member.window.expired()) forget(member.key);
    }
    std::erase_if(host->windows, [](const auto& member) { return member.window.expired(); });
    auto scene = host->scene.lock();
    bool isConnected = scene && std::find(connected.begin(), connected.end(), scene) != connected.end();
    host->wasConnected = host->wasConnected || isConnected;
    bool disconnected = host->ofScene && (!scene || (host->wasConnected && !isConnected));
    if (disconnected || host->windows.empty()) gone.push_back(host.get());
  }
  // Hosts are destroyed after the loop, because destroyHost erases from hosts_.
  for (Host* host : gone) destroyHost(*host);
}

void Presenter::destroyHost(Host& host) {
  // Nodes go first, then the handlers, whose destroy notifies free their Links, then the Host
  // itself; the GTK window is saved beforehand and destroyed last.
  for (const auto& member : host.windows) forget(member.key);
  GtkWidget* window = host.window;
  for (gulong handler : host.handlers) g_signal_handler_disconnect(window, handler);
  std::erase_if(hosts_, [&](const auto& h) { return h.get() == &host; });
  gtk_window_destroy(GTK_WINDOW(window));
}

void Presenter::refreshDimming() {
  // One alpha from the main screen for every host; the layer is hidden at 0 and shown above it.
  double alpha = ui::Screen::mainScreen()->dimmingOverlayAlpha();
  for (auto& host : hosts_) {
    gtk_widget_set_opacity(host->dimming, alpha);
    setShown(host->dimming, alpha > 0);
  }
}

void Presenter::syncFocus(const ui::Window& window) {
  Host* host = hostOf(window);
  if (!host) return;
  // A view responder: the keyboard is marked owed and given now if its widget can take it.
  if (std::dynamic_pointer_cast<ui::View>(window.firstResponder())) {
    // Its widget may not be made yet (a sheet's text asks as the sheet is presented): owed till it is.
    host->keyboardOwed = true;
    giveOwedKeyboard(*host);
    return;
  }
  ReconcileScope scope;
  // No view responds in the model: a focused text widget outside a search bar loses focus, inside
  // a ReconcileScope.
  GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(host->window));
  // A find bar's entry is not the model's responder: it keeps the keyboard while it shows.
  if (focused && (GTK_IS_TEXT(focused) || GTK_IS_TEXT_VIEW(focused)) &&
      !gtk_widget_get_ancestor(focused, GTK_TYPE_SEARCH_BAR))
    gtk_root_set_focus(GTK_ROOT(host->window), nullptr);
}

void Presenter::giveOwedKeyboard(Host& host) {
  if (!host.keyboardOwed) return;
  // Only a host still in hosts_ is given focus.
  if (!std::count_if(hosts_.begin(), hosts_.end(), [&](const auto& h) { return h.get() == &host; })) return;
  std::shared_ptr<ui::Window> key;
  // The key window is the last member that reports being key.
  for (const auto& member : host.windows) {
    if (auto window = member.window.lock(); window && window->isKeyWindow()) key = window;
  }
  auto responder = key ? std::dynamic_pointer_cast<ui::View>(key->firstResponder()) : nullptr;
  if (!responder) {
    host.keyboardOwed = false;  // no responder of ours: nothing to give it to
    return;
  }
  // A responder whose widget is not made yet (a sheet's view asks as it is being presented) gets it
  // once it is.
  auto it = nodes_.find(responder.get());
  // Still owed: a later batch's call gives it once the node exists.
  if (it == nodes_.end()) return;
  // A hidden widget cannot take it; it is owed until the widget shows.
  GtkWidget* target = it->second->mirror->keyboardTarget();
  // Still owed while the target is not visible or not sensitive; a later call tries again.
  if (!gtk_widget_is_visible(target) || !gtk_widget_is_sensitive(target)) return;
  host.keyboardOwed = false;
  ReconcileScope scope;
  // Focus is grabbed only when it is elsewhere, and inside a ReconcileScope.
  if (gtk_root_get_focus(GTK_ROOT(host.window)) != target) gtk_widget_grab_focus(target);
}

}  // namespace gtk
