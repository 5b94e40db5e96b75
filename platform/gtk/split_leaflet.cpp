/*
 * Mirrors a split view controller as an AdwLeaflet with two frame-container pages, primary and
 * secondary, and lets the model decide folding and which page shows. refresh brings the leaflet
 * into line with the controller inside a ReconcileScope, and visibleChildChanged returns early
 * while isReconciling() holds, so it reacts only to the user's navigation. That navigation is
 * forwarded to the model through showColumn, and refresh then runs again. pageFor tells callers
 * which page a column's view belongs in and where that page's origin lies. SplitMirror owns a
 * SplitLeaflet and hands placement, following the controller and describing state to it.
 */
#include "platform/gtk/split_leaflet.h"

#include <adwaita.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"

namespace gtk {

using Column = ui::SplitViewControllerColumn;

SplitLeaflet::SplitLeaflet(const std::shared_ptr<ui::SplitViewController>& split)
    : split_(split), leaflet_(adw_leaflet_new()), primary_(newFrameContainer()), secondary_(newFrameContainer()) {
  // Sinks the floating reference so this object owns the leaflet whether or not it is parented;
  // the destructor drops this reference.
  g_object_ref_sink(leaflet_);
  AdwLeaflet* leaflet = ADW_LEAFLET(leaflet_);
  // Folding follows the split view alone: the pages ask for no width that would fold it sooner.
  adw_leaflet_set_can_unfold(leaflet, TRUE);
  adw_leaflet_set_can_navigate_back(leaflet, TRUE);
  gtk_widget_set_hexpand(secondary_, TRUE);
  adw_leaflet_page_set_name(adw_leaflet_append(leaflet, primary_), "primary");
  adw_leaflet_page_set_name(adw_leaflet_append(leaflet, secondary_), "secondary");
  // Starts on the secondary page; the refresh at the end of the constructor moves it to the top
  // column if the split is already collapsed.
  adw_leaflet_set_visible_child(leaflet, secondary_);
  // The handler receives this object as its data, so the destructor must disconnect it before the
  // object goes away.
  g_signal_connect(leaflet_, "notify::visible-child", G_CALLBACK(visibleChildChanged), this);
  refresh();
}

SplitLeaflet::~SplitLeaflet() {
  // Disconnecting before the unref keeps a late notify from reaching a destroyed SplitLeaflet
  // while other holders keep the leaflet alive.
  g_signal_handlers_disconnect_by_data(leaflet_, this);
  g_object_unref(leaflet_);
}

GtkWidget* SplitLeaflet::pageOf(Column column) const { return column == Column::Primary ? primary_ : secondary_; }

GtkWidget* SplitLeaflet::pageFor(const ui::View& subview, ui::Point& origin) const {
  auto split = split_.lock();
  auto viewOf = [&](Column column) {
    auto controller = split ? split->viewControllerForColumn(column) : nullptr;
    return controller ? controller->viewIfLoaded() : nullptr;
  };
  // The primary view gets its own page only when collapsed or shown beside the secondary; in any
  // other display mode it falls through to the secondary page and lies over the secondary column
  // there.
  bool primaryBeside = split && (split->isCollapsed() ||
                                 split->displayMode() == ui::SplitViewControllerDisplayMode::OneBesideSecondary);
  if (primaryBeside && viewOf(Column::Primary).get() == &subview) {
    origin = subview.frame().origin;
    return primary_;
  }
  auto secondary = viewOf(Column::Secondary);
  // The secondary page's origin is the secondary view's frame origin, so an overlaid primary is
  // placed relative to it; with no secondary view loaded the origin is zero.
  origin = secondary ? secondary->frame().origin : ui::Point{};
  return secondary_;
}

void SplitLeaflet::refresh() {
  auto split = split_.lock();
  if (!split) return;
  ReconcileScope scope;
  AdwLeaflet* leaflet = ADW_LEAFLET(leaflet_);
  const bool collapsed = split->isCollapsed();
  // Beside the secondary page, the primary one is as wide as its column; folded, either fills the leaflet.
  auto view = split->viewIfLoaded();
  // The column is never wider than the split view: a preferred 320 in a 1024-wide view gives 320,
  // in a 280-wide view gives 280, and with no loaded view gives 0.
  double width = std::min(split->preferredPrimaryColumnWidth(), view ? view->bounds().width() : 0.0);
  // -1 clears the request while collapsed so either page can fill the leaflet; lround and max(0)
  // keep the request a nonnegative integer.
  gtk_widget_set_size_request(primary_, collapsed ? -1 : std::max(0, static_cast<int>(std::lround(width))), -1);
  gtk_widget_set_visible(
      primary_, collapsed || split->displayMode() == ui::SplitViewControllerDisplayMode::OneBesideSecondary);
  // Only while collapsed does refresh choose the page; otherwise the visible child is left alone.
  if (collapsed) adw_leaflet_set_visible_child(leaflet, pageOf(split->topColumn()));
  // While collapsed the leaflet may not unfold, so it stays folded as the model is; otherwise it
  // may unfold.
  adw_leaflet_set_can_unfold(leaflet, !collapsed);
}

void SplitLeaflet::visibleChildChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<SplitLeaflet*>(data);
  if (isReconciling()) return;
  auto split = self->split_.lock();
  if (!split) return;
  // The user went to the other page of the folded leaflet: the split view shows that column, or not.
  Column shown = adw_leaflet_get_visible_child(ADW_LEAFLET(self->leaflet_)) == self->primary_ ? Column::Primary
                                                                                              : Column::Secondary;
  // The model is asked only when collapsed and showing another column; it may refuse, and the
  // refresh after it puts the leaflet back on whatever the top column is.
  if (split->isCollapsed() && split->topColumn() != shown) split->showColumn(shown);
  self->refresh();
}

bool SplitLeaflet::isFolded() const { return adw_leaflet_get_folded(ADW_LEAFLET(leaflet_)); }

std::string SplitLeaflet::visibleColumn() const {
  // Compares against the primary widget instead of reading the page name, so any other child reads
  // as "secondary".
  return adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet_)) == primary_ ? "primary" : "secondary";
}

// --- the mirror

SplitMirror::SplitMirror(const std::shared_ptr<ui::View>& view, Tree& tree)
    : SplitMirror(std::make_unique<SplitLeaflet>(std::static_pointer_cast<ui::SplitViewController>(view->viewController())),
                  tree) {}

// The leaflet holds its own reference, sunk already.
SplitMirror::SplitMirror(std::unique_ptr<SplitLeaflet> leaflet, Tree& tree)
    : ControllerViewMirror(leaflet->widget(), tree), leaflet_(std::move(leaflet)) {}

SplitMirror::~SplitMirror() = default;

GtkWidget* SplitMirror::placeFor(const ui::View& child, ui::Point& origin) const {
  return leaflet_->pageFor(child, origin);
}

void SplitMirror::followController() { leaflet_->refresh(); }

void SplitMirror::describe(WidgetState& state) const {
  // value carries whether the leaflet is folded, and detail the name of the page shown.
  state.value = leaflet_->isFolded();
  state.detail = leaflet_->visibleColumn();
}

}  // namespace gtk
