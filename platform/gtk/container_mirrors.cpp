// The mirrors of views that hold others: plain views, windows, scroll views, table cells, the
// views of controllers that place their subviews themselves, and the web page, whose content is the
// engine's.
#include <algorithm>

#include "platform/gtk/cell_editing_controls.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/presentations.h"
#include "platform/gtk/table_cell_drawing.h"
#include "platform/gtk/touch_forwarding.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/web/web_view.h"

namespace gtk {

GtkWidget* makeViewContainer(const std::shared_ptr<ui::View>& view) {
  GtkWidget* widget = newFrameContainer();
  std::weak_ptr<ui::View> weak = view;
  // GTK asks a widget about points outside it too (any point its parent does not clip away), where
  // the model never asks the view's hit test: a hit test that answers without looking at the point
  // (a title passing its touches to its bar) would otherwise take the whole window's input.
  setContainsHook(widget, [weak](ui::Point p) {
    auto view = weak.lock();
    if (!view) return false;
    ui::Point origin = view->bounds().origin;
    ui::Point at{p.x + origin.x, p.y + origin.y};
    return view->pointInside(at) && view->hitTest(at) != nullptr;
  });
  return widget;
}

ContainerMirror::ContainerMirror(const std::shared_ptr<ui::View>& view) : Mirror(makeViewContainer(view)) {}

WindowMirror::WindowMirror(const std::shared_ptr<ui::View>& window, Tree& tree) : ContainerMirror(window), tree_(tree) {
  forwardTouches(widget(), window);
}

void WindowMirror::subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets) {
  ContainerMirror::subviewsChanged(view, widgets);
  // A presentation's container above a popover's in the model's order covers it (the picture viewer
  // opened from the gallery's popover). What a sheet or alert covers takes no keyboard focus: Tab
  // goes round the sheet's own controls, not into the window under it.
  bool covered = false;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const ui::View& child = **it;
    const Node* node = tree_.nodeOf(child);
    if (coversWindow(child)) {
      if (node) gtk_widget_set_can_focus(node->mirror->widget(), !covered);
      covered = true;
    } else if (isPopoverContainer(child)) {
      if (auto* popover = node ? dynamic_cast<PopoverMirror*>(node->mirror.get()) : nullptr)
        popover->setCovered(child, covered);
    } else if (node) {
      gtk_widget_set_can_focus(node->mirror->widget(), !covered);
    }
  }
}

ScrollMirror::ScrollMirror(const std::shared_ptr<ui::View>& scrollView) : ContainerMirror(scrollView) {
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
      holdView(scrollView), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget(), scroll);
}

CellMirror::CellMirror(const std::shared_ptr<ui::View>& cell)
    : ContainerMirror(cell), editing_(std::make_unique<CellEditingControls>(std::static_pointer_cast<ui::TableViewCell>(cell))) {
  std::weak_ptr<ui::TableViewCell> weak = std::static_pointer_cast<ui::TableViewCell>(cell);
  // The mirror holds the widget and outlives it.
  setDrawHook(widget(), [weak, this](GtkSnapshot* snapshot, ui::Size size) {
    if (auto cell = weak.lock()) drawCellDecorations(snapshot, textures_, *cell, size);
  });
}

CellMirror::~CellMirror() = default;

void CellMirror::refresh(const ui::View& view, const Changes& changes) {
  ContainerMirror::refresh(view, changes);
  if (!changes.ofItsController() && changes.onlyGeometry() && changes.has("frame"))
    editing_->place(widget(), static_cast<const ui::TableViewCell&>(view));
}

// The accessory and separator are drawn from the cell's state, and the editing controls follow it.
void CellMirror::update(const ui::View& view) {
  gtk_widget_queue_draw(widget());
  editing_->place(widget(), static_cast<const ui::TableViewCell&>(view));
}

void CellMirror::subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets) {
  ContainerMirror::subviewsChanged(view, widgets);
  editing_->raise(widget());
}

// --- controllers' views

// Their places follow the controller, and its view's width (a split view's primary column).
void ControllerViewMirror::refresh(const ui::View& view, const Changes& changes) {
  if (!changes.ofItsController() && !changes.onlyGeometry()) showBox(view);
  if (changes.ofItsController() || !changes.onlyGeometry() || changes.has("bounds")) follow(view);
}

void ControllerViewMirror::placeSubview(const ui::View& child, Mirror& mirror) {
  ui::Point origin;
  GtkWidget* place = placeFor(child, origin);
  mirror.placeIn(place, child, origin);
}

void ControllerViewMirror::follow(const ui::View& view) {
  followController();
  tree_.placeSubviews(view);
}

// --- web pages

// The engine owns its widget; the mirror's reference keeps it valid until the view goes, whatever
// the engine does meanwhile.
WebPageMirror::WebPageMirror(web::WebView& page)
    : Mirror(static_cast<WebKitEngine&>(page.engine()).widget()),
      scrollView_(page.scrollView().get()),
      focus_(gtk_event_controller_focus_new()) {
  // A click in the page gives it the keys: the model's first responder follows.
  g_signal_connect_data(focus_, "enter", asCallback(+[](GtkEventController*, gpointer data) {
                          auto view = heldView(data);
                          if (!isReconciling() && view && !view->isFirstResponder()) view->becomeFirstResponder();
                        }),
                        holdView(page.sharedAs<ui::View>()), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget(), focus_);
}

WebPageMirror::~WebPageMirror() { gtk_widget_remove_controller(widget(), focus_); }

// A page pulled past its top or bottom edge is drawn moved by the pull, uncovering what lies behind
// it, as the model's offset beyond the page's range says.
void WebPageMirror::placeIn(GtkWidget* container, const ui::View& view, ui::Point origin) {
  container_ = container;
  origin_ = origin;
  const auto& scroll = static_cast<const web::WebView&>(view).scrollView();
  ui::Point center = view.center();
  center.y -= scroll->contentOffset().y - scroll->clampedContentOffset(scroll->contentOffset()).y;
  ui::Size size = view.bounds().size;
  double inset = std::min(topInset_, std::max(0.0, size.height - 1));
  size.height -= inset;
  center.y += inset / 2;
  placeChild(container, widget(), {size, {center.x - origin.x, center.y - origin.y}, view.transform()});
}

void WebPageMirror::setTopInset(const ui::View& view, double inset) {
  if (inset == topInset_) return;
  topInset_ = inset;
  if (container_ && gtk_widget_get_parent(widget()) == container_) placeIn(container_, view, origin_);
}

}  // namespace gtk
