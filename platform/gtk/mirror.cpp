/*
 * Keeps a GTK widget in step with a ui::View: a Mirror holds its own reference to the widget;
 * refresh skips changes made only by the view's controller and geometry-only changes the mirror
 * does not follow, then sets visibility, opacity, clipping and pointer targeting and applies the
 * box style through a per-widget CSS provider before the subclass's update. Subviews are placed in
 * the container through placeChild, and their order among its children is their stacking order. A
 * global flag, set by nested ReconcileScope objects, makes handlers connected through
 * connectToView ignore signals GTK raises while widgets are being changed. Weak references let
 * signal data and posted tasks outlive their views and widgets.
 */
#include "platform/gtk/mirror.h"

#include <algorithm>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/style.h"

namespace gtk {

bool Changes::onlyGeometry() const {
  static const std::set<std::string> geometry{"frame", "bounds", "transform", "subviews"};
  // False when no property list is kept; true only when every listed property is one of the four
  // geometry ones.
  return properties_ && std::all_of(properties_->begin(), properties_->end(),
                                    [](const std::string& p) { return geometry.count(p) != 0; });
}

// --- the mirror

Mirror::Mirror(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref_sink(widget))), styled_(widget) {}

Mirror::~Mirror() {
  if (css_) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_remove_provider(gtk_widget_get_style_context(styled_), GTK_STYLE_PROVIDER(css_));
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(css_);
  }
  {
    ReconcileScope scope;  // a focused entry that goes raises focus signals
    removeFromParent(widget_);
  }
  // Drops the reference taken in the constructor.
  g_object_unref(widget_);
}

void Mirror::refresh(const ui::View& view, const Changes& changes) {
  if (changes.ofItsController() || (changes.onlyGeometry() && !followsGeometry())) return;
  showBox(view);
  update(view);
}

void Mirror::showBox(const ui::View& view) {
  setShown(widget_, !view.isHidden() && showsView());
  gtk_widget_set_opacity(widget_, view.alpha());
  gtk_widget_set_overflow(widget_, view.clipsToBounds() ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
  // A widget whose view is hidden by showsView lets pointer events pass through it.
  gtk_widget_set_can_target(widget_, view.isUserInteractionEnabled() && showsView());
  applyStyle(style(view));
}

std::string Mirror::style(const ui::View& view) const { return cssRule(boxStyle(view)); }

void Mirror::applyStyle(const std::string& css) {
  // An unchanged style string does not reload the provider.
  if (css == appliedStyle_) return;
  appliedStyle_ = css;
  // The provider is created once and added at application priority; each later style reloads into
  // it.
  if (!css_) {
    css_ = gtk_css_provider_new();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_add_provider(gtk_widget_get_style_context(styled_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_css_provider_load_from_data(css_, css.c_str(), static_cast<gssize>(css.size()));
}

void Mirror::placeSubview(const ui::View& child, Mirror& mirror) {
  GtkWidget* into = container();
  if (!into) return;
  auto superview = child.superview();
  // Placements are in the container's coordinates, so the superview's bounds origin is subtracted:
  // an origin of (0, 100) and a centre of (50, 150) place the child at (50, 50).
  mirror.placeIn(into, child, superview ? superview->bounds().origin : ui::Point{});
}

void Mirror::placeIn(GtkWidget* into, const ui::View& view, ui::Point origin) {
  ui::Point center = view.center();
  placeChild(into, widget_, {view.bounds().size, {center.x - origin.x, center.y - origin.y}, view.transform()});
}

void Mirror::subviewsChanged(const ui::View&, const std::vector<GtkWidget*>& widgets) {
  GtkWidget* into = container();
  if (!into) return;
  // The order of a container's children is their stacking order.
  GtkWidget* shown = gtk_widget_get_first_child(into);
  // Only the first children of the container are compared with the list, in order; any mismatch
  // reinserts them all.
  bool inOrder = true;
  for (GtkWidget* widget : widgets) {
    if (shown != widget) {
      inOrder = false;
      break;
    }
    shown = gtk_widget_get_next_sibling(shown);
  }
  if (inOrder) return;
  // Each insertion moves the widget to the end, so afterwards the listed widgets follow any other
  // children, in list order.
  for (GtkWidget* widget : widgets) gtk_widget_insert_before(widget, into, nullptr);
}

// --- reconciling

namespace {
bool gReconciling = false;
}

bool isReconciling() { return gReconciling; }

// Saving the outer value lets a nested scope restore it instead of clearing the flag.
ReconcileScope::ReconcileScope() : outer_(gReconciling) { gReconciling = true; }
ReconcileScope::~ReconcileScope() { gReconciling = outer_; }

// The heap weak_ptr does not keep the view alive; releaseHeldView frees it as a closure notify.
gpointer holdView(const std::shared_ptr<ui::View>& view) { return new std::weak_ptr<ui::View>(view); }

std::shared_ptr<ui::View> heldView(gpointer data) { return static_cast<std::weak_ptr<ui::View>*>(data)->lock(); }

void releaseHeldView(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<ui::View>*>(data); }

void connectToView(gpointer instance, const char* signal, const std::shared_ptr<ui::View>& view,
                   std::function<void(ui::View&)> handler) {
  struct Held {
    std::weak_ptr<ui::View> view;
    std::function<void(ui::View&)> handler;
  };
  g_signal_connect_data(
      instance, signal, asCallback(+[](gpointer, gpointer data) {
        auto* held = static_cast<Held*>(data);
        // Signals raised during reconciling, and those arriving after the view is gone, are
        // ignored.
        if (isReconciling()) return;
        if (auto view = held->view.lock()) held->handler(*view);
      }),
      new Held{view, std::move(handler)}, +[](gpointer data, GClosure*) { delete static_cast<Held*>(data); },
      GConnectFlags(0));
}

void postToWidget(GtkWidget* widget, std::function<void(GtkWidget*)> task) {
  // A weak reference lets the task skip a widget finalized before it runs; the strong reference
  // from g_weak_ref_get is dropped after the task, and the weak reference is freed either way.
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, widget);
  dispatch::RunLoop::main().post([ref, task = std::move(task)] {
    if (auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(ref))) {
      task(widget);
      g_object_unref(widget);
    }
    g_weak_ref_clear(ref);
    delete ref;
  });
}

}  // namespace gtk
