#include "platform/gtk/touch_forwarding.h"

#include <cmath>

#include "platform/gtk/mirror.h"
#include "platform/ui/window.h"

namespace gtk {

namespace {

constexpr const char* kForwarding = "tomelet-forwarding";

// Whether the press being handled is for a widget of GTK's that answers presses itself: GTK takes it
// only as the click ends, so the drag would hand the same press to the model as a touch of the view
// under it as well. The widget is looked up in the surface the press landed on (a popover's own).
bool gtkTakesPress(GtkEventController* controller) {
  GdkEvent* event = gtk_event_controller_get_current_event(controller);
  GtkNative* native = event ? gtk_native_get_for_surface(gdk_event_get_surface(event)) : nullptr;
  double x = 0, y = 0, dx = 0, dy = 0;
  if (!native || !gdk_event_get_position(event, &x, &y)) return false;
  gtk_native_get_surface_transform(native, &dx, &dy);
  GtkWidget* top = GTK_WIDGET(native);
  GtkWidget* picked = gtk_widget_pick(top, x - dx, y - dy, GTK_PICK_DEFAULT);
  for (GtkWidget* w = picked; w && w != top; w = gtk_widget_get_parent(w)) {
    if (GTK_IS_BUTTON(w) || GTK_IS_SWITCH(w) || GTK_IS_TEXT(w) || GTK_IS_TEXT_VIEW(w) || GTK_IS_SCROLLBAR(w) ||
        GTK_IS_SEARCH_BAR(w))
      return true;
  }
  return false;
}

bool isForwarding(GtkGestureDrag* gesture) { return g_object_get_data(G_OBJECT(gesture), kForwarding) != nullptr; }

// The window of the area held as a signal's data, and a point of the area's in that window.
std::shared_ptr<ui::Window> windowOf(gpointer data, ui::Point& point) {
  auto area = heldView(data);
  auto window = area ? area->window() : nullptr;
  if (window) point = area->convertPointToView(point, window.get());
  return window;
}

}  // namespace

void forwardTouches(GtkWidget* widget, const std::shared_ptr<ui::View>& area) {
  GtkGesture* drag = gtk_gesture_drag_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drag), GTK_PHASE_BUBBLE);
  g_signal_connect_data(drag, "drag-begin", asCallback(+[](GtkGestureDrag* gesture, double x, double y, gpointer data) {
                          // A press left to GTK is only not handed on: denying it here kept this
                          // gesture from the pointer's later presses too.
                          bool forwarding = !gtkTakesPress(GTK_EVENT_CONTROLLER(gesture));
                          g_object_set_data(G_OBJECT(gesture), kForwarding, GINT_TO_POINTER(forwarding));
                          if (!forwarding) return;
                          ui::Point at{x, y};
                          if (auto window = windowOf(data, at)) window->simulateTouchDown(at);
                        }),
                        holdView(area), releaseHeldView, GConnectFlags(0));
  g_signal_connect_data(drag, "drag-update",
                        asCallback(+[](GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
                          double x, y;
                          if (!isForwarding(gesture) || !gtk_gesture_drag_get_start_point(gesture, &x, &y)) return;
                          ui::Point at{x + dx, y + dy};
                          if (auto window = windowOf(data, at)) window->simulateTouchMoved(at);
                        }),
                        holdView(area), releaseHeldView, GConnectFlags(0));
  g_signal_connect_data(drag, "drag-end", asCallback(+[](GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
                          double x = 0, y = 0;
                          if (!isForwarding(gesture)) return;
                          g_object_set_data(G_OBJECT(gesture), kForwarding, nullptr);
                          gtk_gesture_drag_get_start_point(gesture, &x, &y);
                          ui::Point at{x + dx, y + dy};
                          if (auto window = windowOf(data, at)) window->simulateTouchUp(at);
                        }),
                        holdView(area), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));

  // A touchpad's pinch is the model's two-finger pinch, handed over as it ends.
  GtkGesture* zoom = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(zoom), GTK_PHASE_BUBBLE);
  g_signal_connect_data(zoom, "end", asCallback(+[](GtkGesture* gesture, GdkEventSequence*, gpointer data) {
                          double x = 0, y = 0;
                          double scale = gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(gesture));
                          if (scale <= 0 || scale == 1 || !gtk_gesture_get_bounding_box_center(gesture, &x, &y)) return;
                          ui::Point at{x, y};
                          if (auto window = windowOf(data, at)) window->simulatePinch(at, scale);
                        }),
                        holdView(area), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(zoom));

  // Ctrl with the wheel or a touchpad's scroll is the model's pinch at the pointer: a tenth larger or
  // smaller for each click of the wheel.
  GtkEventController* zoomWheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
  g_signal_connect_data(
      zoomWheel, "scroll",
      asCallback(+[](GtkEventControllerScroll* scroll, double, double dy, gpointer data) -> gboolean {
        auto* controller = GTK_EVENT_CONTROLLER(scroll);
        if (!(gtk_event_controller_get_current_event_state(controller) & GDK_CONTROL_MASK) || dy == 0) return FALSE;
        GtkWidget* widget = gtk_event_controller_get_widget(controller);
        GtkNative* native = gtk_widget_get_native(widget);
        // X11's wheel events carry no position: the pointer's is asked of the surface.
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        double x = 0, y = 0, originX = 0, originY = 0;
        if (!pointer || !native ||
            !gdk_surface_get_device_position(gtk_native_get_surface(native), pointer, &x, &y, nullptr))
          return FALSE;
        gtk_native_get_surface_transform(native, &originX, &originY);
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x - originX), static_cast<float>(y - originY));
        graphene_point_t inWidget;
        if (!gtk_widget_compute_point(GTK_WIDGET(native), widget, &in, &inWidget)) return FALSE;
        ui::Point at{inWidget.x, inWidget.y};
        auto window = windowOf(data, at);
        return window && window->simulatePinch(at, std::pow(1.1, -dy * wheelStep(scroll) / 40));
      }),
      holdView(area), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget, zoomWheel);
}

double wheelStep(GtkEventControllerScroll* controller) {
  return gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL ? 40 : 1;
}

}  // namespace gtk
