#include "platform/gtk/presentations.h"

#include "platform/gtk/mirrors.h"

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/document_picker.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/popover_shape.h"
#include "platform/gtk/share_popover.h"
#include "platform/gtk/touch_forwarding.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/window.h"

namespace gtk {

namespace {

constexpr const char* kPopoverClass = "tomelet-popover";
constexpr const char* kNoAction = "none";

// Our popovers show the model's content at the model's size: no padding of the theme's around it.
void ensurePopoverStyle() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  GtkCssProvider* css = gtk_css_provider_new();
  const char* rules = "popover.tomelet-popover > contents { padding: 0; }";
  gtk_css_provider_load_from_data(css, rules, -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

std::shared_ptr<ui::PopoverView> popoverViewIn(const ui::View& container) {
  for (const auto& subview : container.subviews()) {
    if (auto popover = std::dynamic_pointer_cast<ui::PopoverView>(subview)) return popover;
  }
  return nullptr;
}

// The controller shown in the popover: the one whose view the popover frames.
std::shared_ptr<ui::ViewController> presentedIn(const ui::View& container) {
  auto popover = popoverViewIn(container);
  if (!popover) return nullptr;
  for (const auto& subview : popover->subviews()) {
    if (auto controller = subview->viewController()) return controller;
  }
  return nullptr;
}

std::shared_ptr<ui::AlertController> alertOf(const ui::View& view) {
  return std::dynamic_pointer_cast<ui::AlertController>(view.viewController());
}

int whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

bool isPopoverContainer(const ui::View& view) {
  return view.className() == "UITransitionView" && popoverViewIn(view) != nullptr;
}

bool isAlertView(const ui::View& view) {
  auto alert = alertOf(view);
  if (!alert || alert->viewIfLoaded().get() != &view) return false;
  auto pc = alert->presentationController();
  return pc && pc->containerView() && pc->shownStyle() != ui::ModalPresentationStyle::Popover;
}

void onceStill(const std::weak_ptr<ui::ViewController>& weak, std::function<void()> task) {
  constexpr double kLookAgainSeconds = 0.05;
  auto controller = weak.lock();
  if (!controller) return;
  if (controller->isBeingPresented() || controller->isBeingDismissed())
    dispatch::RunLoop::main().schedule(kLookAgainSeconds,
                                       [weak, task = std::move(task)]() mutable { onceStill(weak, std::move(task)); });
  else
    task();
}

bool coversWindow(const ui::View& container) {
  if (container.className() != "UITransitionView" || isPopoverContainer(container) || documentPickerIn(container))
    return false;
  const auto& shown = container.subviews();
  return std::none_of(shown.begin(), shown.end(), [](const auto& view) { return isAlertView(*view); });
}

// --- popovers

PopoverMirror::PopoverMirror(const std::shared_ptr<ui::View>& container)
    : Mirror(gtk_popover_new()), container_(container), content_(newFrameContainer()) {
  ensurePopoverStyle();
  GtkWidget* popover = widget();
  gtk_widget_add_css_class(popover, kPopoverClass);
  gtk_popover_set_autohide(GTK_POPOVER(popover), TRUE);
  keepPopoverOpaqueWithoutCompositor(popover);
  // A share request's view is empty in the model: the desktop shows its activities instead.
  if (auto request = std::dynamic_pointer_cast<ui::ActivityViewController>(presentedIn(*container)))
    gtk_popover_set_child(GTK_POPOVER(popover), makeShareContent(popover, request, content_));
  else
    gtk_popover_set_child(GTK_POPOVER(popover), content_);
  forwardTouches(content_, popoverViewIn(*container));
  g_signal_connect_swapped(popover, "closed", G_CALLBACK(+[](PopoverMirror* self) { self->closedByUser(); }), this);
}

PopoverMirror::~PopoverMirror() {
  g_signal_handlers_disconnect_by_data(widget(), this);
  ReconcileScope scope;
  gtk_popover_popdown(GTK_POPOVER(widget()));
}

// Closed by a click outside or Escape: that is the model's tap outside, which its delegate may
// refuse; then the popover comes back. While its controller is in a transition (an alert it presented
// still going) the popover stays closed and the model is asked once the transition has ended.
void PopoverMirror::closedByUser() {
  auto container = container_.lock();
  if (isReconciling() || !container || isRunningActivity(widget()) || *closeWaits_) return;
  auto presented = presentedIn(*container);
  auto pc = presented ? presented->presentationController() : nullptr;
  if (!pc) return popUpAgain();
  *closeWaits_ = true;
  std::weak_ptr<bool> alive = closeWaits_;
  std::weak_ptr<ui::PresentationController> weakPc = pc;
  onceStill(presented, [this, alive, weakPc, weakPresented = std::weak_ptr<ui::ViewController>(presented)] {
    if (!alive.lock()) return;  // the popover has gone
    *closeWaits_ = false;
    auto pc = weakPc.lock();
    // Dismissed meanwhile: nothing is left to answer.
    if (!pc || pc->presentedViewController() != weakPresented.lock()) return;
    if (!pc->dismissForTapOutside()) popUpAgain();
  });
}

void PopoverMirror::popUpAgain() {
  postToWidget(widget(), [](GtkWidget* widget) { gtk_popover_popup(GTK_POPOVER(widget)); });
}

void PopoverMirror::refresh(const ui::View& view, const Changes& changes) {
  if (!changes.ofItsController() && !changes.onlyGeometry()) point(view);
}

// The popover's view sits at the popover's own origin.
void PopoverMirror::placeSubview(const ui::View& child, Mirror& mirror) {
  mirror.placeIn(content_, child, child.frame().origin);
}

void PopoverMirror::placeIn(GtkWidget* container, const ui::View& view, ui::Point origin) {
  Mirror::placeIn(container, view, origin);
  point(view);
}

void PopoverMirror::describe(WidgetState& state) const {
  GtkPopover* popover = GTK_POPOVER(widget());
  state.visible = gtk_widget_get_mapped(widget());
  state.hasArrow = gtk_popover_get_has_arrow(popover);
  switch (gtk_popover_get_position(popover)) {
    case GTK_POS_TOP:
      state.detail = "top";
      break;
    case GTK_POS_LEFT:
      state.detail = "left";
      break;
    case GTK_POS_RIGHT:
      state.detail = "right";
      break;
    default:
      state.detail = "bottom";
      break;
  }
  state.items = shareTitles(widget());
  GdkRectangle pointing;
  if (gtk_popover_get_pointing_to(popover, &pointing))
    state.frame = ui::Rect::make(pointing.x, pointing.y, pointing.width, pointing.height);
}

void PopoverMirror::point(const ui::View& container) {
  auto popoverView = popoverViewIn(container);
  if (!popoverView) return;
  auto window = container.window();
  ui::Rect frame = popoverView->frame();
  gtk_widget_set_size_request(content_, whole(frame.width()), whole(frame.height()));
  // The arrow's tip, or the popover's top middle without an arrow, in the window's coordinates (those
  // of the widget the popover hangs from).
  unsigned direction = popoverView->arrowDirection();
  bool arrow = direction != ui::PopoverArrowDirectionUnknown;
  ui::Point tip = arrow ? popoverView->arrowTip() : ui::Point{frame.width() / 2, 0};
  ui::Point at = popoverView->convertPointToView(tip, window.get());
  GtkPositionType position = GTK_POS_BOTTOM;
  switch (arrow ? direction : 0u) {
    case ui::PopoverArrowDirectionDown:
      position = GTK_POS_TOP;
      break;
    case ui::PopoverArrowDirectionLeft:
      position = GTK_POS_RIGHT;
      break;
    case ui::PopoverArrowDirectionRight:
      position = GTK_POS_LEFT;
      break;
    default:
      break;
  }
  GdkRectangle pointing{whole(at.x), whole(at.y), 1, 1};
  // GTK centres the popover on the arrow and keeps it only on the monitor; the model has slid it
  // along the arrow's side to keep it inside the window.
  ui::Rect placed = popoverView->convertRectToView(popoverView->bounds(), window.get());
  bool acrossArrow = position == GTK_POS_TOP || position == GTK_POS_BOTTOM;
  int slide = arrow ? whole(acrossArrow ? placed.midX() - at.x : placed.midY() - at.y) : 0;
  GtkPopover* popover = GTK_POPOVER(widget());
  gtk_popover_set_has_arrow(popover, arrow);
  gtk_popover_set_position(popover, position);
  gtk_popover_set_pointing_to(popover, &pointing);
  gtk_popover_set_offset(popover, acrossArrow ? slide : 0, acrossArrow ? 0 : slide);
  // Shown once it hangs from a window's widget.
  auto presented = presentedIn(container);
  if (gtk_widget_get_root(widget()) && !gtk_widget_get_visible(widget()) && !isRunningActivity(widget()) && !covered_ &&
      !*closeWaits_ && !(presented && presented->isBeingDismissed())) {
    ReconcileScope scope;
    gtk_popover_popup(popover);
  }
}

void PopoverMirror::setCovered(const ui::View& container, bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  if (covered) {
    ReconcileScope scope;
    gtk_popover_popdown(GTK_POPOVER(widget()));
  } else {
    point(container);
  }
}

// --- alerts

AlertMirror::AlertMirror(const std::shared_ptr<ui::View>& alertView, GtkWindow* parent)
    : Mirror(newFrameContainer()), dialog_(GTK_WIDGET(g_object_ref(adw_message_dialog_new(parent, nullptr, nullptr)))) {
  GtkWidget* dialog = dialog_;
  // A response taps the alert's button of that action; the alert dismisses itself and runs the
  // action's handler after, as on the phone.
  g_signal_connect_data(dialog, "response", asCallback(+[](AdwMessageDialog*, const char* response, gpointer data) {
                          auto view = heldView(data);
                          auto alert = view ? alertOf(*view) : nullptr;
                          std::string id = response;
                          if (isReconciling() || !alert || id.rfind("action", 0) != 0) return;
                          std::size_t index = std::stoul(id.substr(6));
                          if (index < alert->actionButtons().size()) alert->actionButtons()[index]->simulateTap();
                        }),
                        holdView(alertView), releaseHeldView, GConnectFlags(0));
  // The dialog stays while the model shows the alert: Escape on an alert without a cancel action
  // closes nothing.
  g_signal_connect_data(dialog, "close-request", asCallback(+[](GtkWindow*, gpointer data) -> gboolean {
                          auto view = heldView(data);
                          auto alert = view ? alertOf(*view) : nullptr;
                          return alert && alert->presentingViewController() && !alert->isBeingDismissed();
                        }),
                        holdView(alertView), releaseHeldView, G_CONNECT_AFTER);
  gtk_widget_set_can_target(widget(), FALSE);
}

AlertMirror::~AlertMirror() {
  ReconcileScope scope;
  gtk_window_destroy(GTK_WINDOW(dialog_));
  g_object_unref(dialog_);
}

// The alert's title, message and actions are its controller's: the dialog follows them too.
void AlertMirror::refresh(const ui::View& view, const Changes& changes) {
  if (!changes.ofItsController() && changes.onlyGeometry()) return;
  showBox(view);
  update(view);
}

void AlertMirror::update(const ui::View& alertView) {
  auto alert = alertOf(alertView);
  if (!alert) return;
  auto* dialog = ADW_MESSAGE_DIALOG(dialog_);
  adw_message_dialog_set_heading(dialog, alert->title().c_str());
  adw_message_dialog_set_body(dialog, alert->message().c_str());
  const auto& buttons = alert->actionButtons();
  std::string closeResponse = kNoAction;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    std::string id = "action" + std::to_string(i);
    auto action = alert->actionWithTitle(buttons[i]->currentTitle());
    if (!adw_message_dialog_has_response(dialog, id.c_str())) {
      adw_message_dialog_add_response(dialog, id.c_str(), buttons[i]->currentTitle().c_str());
    }
    adw_message_dialog_set_response_label(dialog, id.c_str(), buttons[i]->currentTitle().c_str());
    adw_message_dialog_set_response_enabled(dialog, id.c_str(), action ? action->isEnabled() : buttons[i]->isEnabled());
    if (action && action->style() == ui::AlertActionStyle::Destructive) {
      adw_message_dialog_set_response_appearance(dialog, id.c_str(), ADW_RESPONSE_DESTRUCTIVE);
    }
    if (action && action->style() == ui::AlertActionStyle::Cancel) closeResponse = id;
  }
  adw_message_dialog_set_close_response(dialog, closeResponse.c_str());
  if (!gtk_widget_get_visible(dialog_) && !alert->isBeingDismissed()) gtk_window_present(GTK_WINDOW(dialog_));
}

}  // namespace gtk
