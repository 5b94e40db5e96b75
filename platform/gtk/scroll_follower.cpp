#include "platform/gtk/scroll_follower.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/gtk/mirror.h"

namespace gtk {

namespace {

// Layouts in which GTK keeps following the model after the model moved: the first may land on
// estimated rows, the next ones correct it by rows GTK has laid out by then.
constexpr int kModelLeadLayouts = 3;

}  // namespace

struct ScrollFollower::Glue {
  static void valueChanged(GtkAdjustment*, gpointer data) {
    auto* self = static_cast<ScrollFollower*>(data);
    if (!isReconciling()) self->gtkMoved_ = true;
  }
  static void layout(GdkFrameClock*, gpointer data) { static_cast<ScrollFollower*>(data)->followAfterLayout(); }
  static void realize(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<ScrollFollower*>(data);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock || clock == self->clock_) return;
    unrealize(widget, data);
    self->clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    self->layoutHandler_ = g_signal_connect_after(clock, "layout", G_CALLBACK(layout), self);
  }
  static void unrealize(GtkWidget*, gpointer data) {
    auto* self = static_cast<ScrollFollower*>(data);
    if (!self->clock_) return;
    g_signal_handler_disconnect(self->clock_, self->layoutHandler_);
    g_object_unref(self->clock_);
    self->clock_ = nullptr;
    self->layoutHandler_ = 0;
  }
};

ScrollFollower::ScrollFollower(GtkScrolledWindow* scrolled, std::weak_ptr<ui::ScrollView> model,
                               std::function<std::vector<ScrollAnchor>()> anchors)
    : scrolled_(GTK_SCROLLED_WINDOW(g_object_ref(scrolled))), model_(std::move(model)), anchors_(std::move(anchors)) {
  GtkWidget* widget = GTK_WIDGET(scrolled_);
  realizeHandler_ = g_signal_connect(widget, "realize", G_CALLBACK(Glue::realize), this);
  unrealizeHandler_ = g_signal_connect(widget, "unrealize", G_CALLBACK(Glue::unrealize), this);
  valueHandler_ = g_signal_connect(gtk_scrolled_window_get_vadjustment(scrolled_), "value-changed",
                                   G_CALLBACK(Glue::valueChanged), this);
  // The user's scrolling, seen before the scrolled window takes it.
  GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  GtkGesture* press = gtk_gesture_click_new();
  for (GtkEventController* input : {wheel, GTK_EVENT_CONTROLLER(press)}) {
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(widget, input);
  }
  g_signal_connect(wheel, "scroll", G_CALLBACK(+[](GtkEventControllerScroll*, double, double, gpointer data) -> gboolean {
                     static_cast<ScrollFollower*>(data)->userScrolled();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(press, "pressed", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer data) {
                     static_cast<ScrollFollower*>(data)->userScrolled();
                   }),
                   this);
  inputControllers_ = {wheel, GTK_EVENT_CONTROLLER(press)};
  if (gtk_widget_get_realized(widget)) Glue::realize(widget, this);
  // The model may have been scrolled before it was mirrored (a list opened at a remembered row):
  // GTK's first layouts go where it is.
  if (auto m = model_.lock()) {
    lastModelY_ = m->contentOffset().y;
    modelLeads_ = kModelLeadLayouts;
  }
}

ScrollFollower::~ScrollFollower() {
  Glue::unrealize(GTK_WIDGET(scrolled_), this);
  for (GtkEventController* input : inputControllers_) gtk_widget_remove_controller(GTK_WIDGET(scrolled_), input);
  g_signal_handler_disconnect(scrolled_, realizeHandler_);
  g_signal_handler_disconnect(scrolled_, unrealizeHandler_);
  g_signal_handler_disconnect(gtk_scrolled_window_get_vadjustment(scrolled_), valueHandler_);
  g_object_unref(scrolled_);
}

void ScrollFollower::modelMoved() {
  auto model = model_.lock();
  if (!model) return;
  double y = model->contentOffset().y;
  if (y == lastModelY_ && !modelLeads_) return;  // where GTK already is (or GTK put it there)
  lastModelY_ = y;
  modelLeads_ = kModelLeadLayouts;
  gtkMoved_ = false;
  moveGtkTo(y);
  gtk_widget_queue_allocate(GTK_WIDGET(scrolled_));
}

std::optional<double> ScrollFollower::shownOffset() const {
  // The anchor nearest the top of what GTK shows: the estimates of rows GTK never laid out matter least.
  std::optional<double> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& anchor : anchors_()) {
    if (!gtk_widget_get_mapped(anchor.widget)) continue;
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at;
    if (!gtk_widget_compute_point(anchor.widget, GTK_WIDGET(scrolled_), &origin, &at)) continue;
    if (std::abs(at.y) < bestDistance) {
      bestDistance = std::abs(at.y);
      best = anchor.modelTop - at.y;
    }
  }
  return best;
}

void ScrollFollower::moveGtkTo(double offset) {
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(scrolled_);
  std::optional<double> shown = shownOffset();
  double value = gtk_adjustment_get_value(adjustment);
  // Without a laid-out row to go by, the adjustment stands for the content as GTK estimates it.
  double target = shown ? value + (offset - *shown) : offset;
  if (std::abs(target - value) < 0.5) return;
  ReconcileScope scope;
  gtk_adjustment_set_value(adjustment, target);
}

void ScrollFollower::followAfterLayout() {
  auto model = model_.lock();
  if (!model) return;
  if (std::exchange(userScrolled_, false)) modelLeads_ = 0;
  if (modelLeads_ > 0) {
    --modelLeads_;
    moveGtkTo(model->contentOffset().y);
    return;
  }
  if (!gtkMoved_) return;
  gtkMoved_ = false;
  std::optional<double> shown = shownOffset();
  if (!shown) return;
  ui::Point next = model->clampedContentOffset({model->contentOffset().x, std::round(*shown)});
  if (next == model->contentOffset()) return;
  lastModelY_ = next.y;
  model->setContentOffset(next);
}

}  // namespace gtk
