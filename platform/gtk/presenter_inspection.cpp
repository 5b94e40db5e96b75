// What the presenter's widgets show, and input on them that skips the real event path: for tests.
#include <adwaita.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cmath>

#include "platform/gtk/desktop_services.h"
#include "platform/gtk/edit_menu.h"
#include "platform/gtk/file_chooser.h"
#include "platform/gtk/find_bar.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/presenter_host.h"
#include "platform/gtk/share_popover.h"
#include "platform/gtk/table_list.h"
#include "platform/gtk/widget_text.h"
#include "platform/gtk/window_snapshot.h"
#include "platform/gtk/x11.h"
#include "platform/ui/view_controller.h"

namespace gtk {

namespace {

// Reads what any widget shows into the generic state; a view's mirror adds its own kind's details
// on top (see widgetState). Focus counts when the widget itself or its direct focus child has it.
Presenter::WidgetState stateOf(GtkWidget* widget) {
  Presenter::WidgetState state;
  state.kind = G_OBJECT_TYPE_NAME(widget);
  state.visible = gtk_widget_get_visible(widget);
  state.sensitive = gtk_widget_is_sensitive(widget);
  state.opacity = gtk_widget_get_opacity(widget);
  state.text = shownText(widget);
  state.focused = gtk_widget_has_focus(widget) ||
                  (gtk_widget_get_focus_child(widget) && gtk_widget_has_focus(gtk_widget_get_focus_child(widget)));
  // A GtkEntry's keyboard focus sits on its delegate text widget, so its focus is read there and
  // replaces the general check above.
  if (GTK_IS_ENTRY(widget)) {
    if (const char* placeholder = gtk_entry_get_placeholder_text(GTK_ENTRY(widget))) state.detail = placeholder;
    state.focused = gtk_widget_has_focus(GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(widget))));
  }
  if (GTK_IS_SWITCH(widget)) state.value = gtk_switch_get_state(GTK_SWITCH(widget));
  if (GTK_IS_SPINNER(widget)) state.value = gtk_spinner_get_spinning(GTK_SPINNER(widget));
  // A text view inside a scrolled window, reached directly or through a viewport, is what takes
  // the keyboard, so its focus stands for the scrolled window's.
  if (GTK_IS_SCROLLED_WINDOW(widget)) {
    GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
    if (GTK_IS_VIEWPORT(child)) child = gtk_viewport_get_child(GTK_VIEWPORT(child));
    if (GTK_IS_TEXT_VIEW(child)) state.focused = gtk_widget_has_focus(child);
  }
  // A linked frame container is read as a row of toggle buttons: items are their labels in child
  // order, and value is the index of the active one, or -1 when none is active. For example,
  // labels "A", "B", "C" with "B" pressed give value 1.
  if (isFrameContainer(widget) && gtk_widget_has_css_class(widget, "linked")) {
    long index = 0;
    state.value = -1;
    for (GtkWidget* part = gtk_widget_get_first_child(widget); part;
         part = gtk_widget_get_next_sibling(part), ++index) {
      state.items.push_back(gtk_button_get_label(GTK_BUTTON(part)) ? gtk_button_get_label(GTK_BUTTON(part)) : "");
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(part))) state.value = static_cast<double>(index);
    }
  }
  // Measures the natural width with no constraint, then the natural height at that width, so
  // wrapping text reports the height it needs on one natural-width line.
  int ignored = 0, width = 0, height = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, &width, nullptr, nullptr);
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &ignored, &height, nullptr, nullptr);
  state.natural = {static_cast<double>(width), static_cast<double>(height)};
  // Where GTK put it: the bounding box of its allocation, turned as it is, in its container.
  graphene_rect_t bounds;
  GtkWidget* parent = gtk_widget_get_parent(widget);
  // A widget with no width yet has no allocation to report, so its frame keeps the default.
  if (parent && gtk_widget_get_width(widget) > 0 && gtk_widget_compute_bounds(widget, parent, &bounds)) {
    // Rounds to the nearest half: 10.2 gives round(20.4)/2 = 10.0, and 10.26 gives round(20.52)/2
    // = 10.5.
    auto round = [](float v) { return std::round(v * 2) / 2; };  // half points: a centre may fall between pixels
    state.frame = ui::Rect::make(round(bounds.origin.x), round(bounds.origin.y), round(bounds.size.width),
                                 round(bounds.size.height));
  }
  return state;
}

// Describes a toplevel: shown means mapped on the display, focused means the window is active, and
// the frame is its size at origin 0,0. Detail is the style manager's current dark or light
// appearance.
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

// describe runs after the generic reading, so a mirror can overwrite any field stateOf filled.
std::optional<Presenter::WidgetState> Presenter::widgetState(const ui::View& view) const {
  Mirror* mirror = mirrorOf(view);
  if (!mirror) return std::nullopt;
  WidgetState state = stateOf(mirror->widget());
  mirror->describe(state);
  return state;
}

// An alert's dialog carries responses named "action0", "action1", and so on, by the index of the
// alert's action buttons. Only those the dialog actually has are listed, in that order. Heading
// and body become text and detail.
std::optional<Presenter::WidgetState> Presenter::presentationState(const ui::ViewController& presented) const {
  auto view = presented.viewIfLoaded();
  if (!view) return std::nullopt;
  if (auto* shown = dynamic_cast<AlertMirror*>(mirrorOf(*view))) {
    auto* dialog = ADW_MESSAGE_DIALOG(shown->dialog());
    WidgetState state = windowStateOf(shown->dialog());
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
    auto* popover = dynamic_cast<PopoverMirror*>(mirrorOf(*v));
    if (!popover) continue;
    WidgetState state = stateOf(popover->widget());
    popover->describe(state);
    return state;
  }
  return std::nullopt;
}

std::optional<Presenter::WidgetState> Presenter::windowState(const ui::Window& window) const {
  Host* host = hostOf(window);
  if (!host) return std::nullopt;
  return windowStateOf(host->window);
}

// Visible is taken as mapped rather than the widget's own flag, so a dimming overlay in a hidden
// window reads as not shown.
std::optional<Presenter::WidgetState> Presenter::dimmingState(const ui::Window& window) const {
  Host* host = hostOf(window);
  if (!host) return std::nullopt;
  WidgetState state = stateOf(host->dimming);
  state.visible = gtk_widget_get_mapped(host->dimming);
  return state;
}

bool Presenter::isInhibitingIdle() const { return services_->isInhibitingIdle(); }

// An insensitive widget is refused before anything is emitted, as a click would be ignored.
bool Presenter::activateWidget(const ui::View& view) {
  Mirror* mirror = mirrorOf(view);
  if (!mirror || !gtk_widget_is_sensitive(mirror->widget())) return false;
  GtkWidget* widget = mirror->widget();
  // An entry is activated as the Enter key does.
  if (GTK_IS_ENTRY(widget)) {
    g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(widget)), "activate");
    return true;
  }
  // gtk_widget_activate returns false for a widget with no activate signal.
  return gtk_widget_activate(widget);
}

// Goes to the mirror's keyboard target, which may be an inner widget rather than the mirror's own
// widget. The length passed is in bytes, which is what GTK takes for UTF-8 text.
bool Presenter::insertText(const ui::View& view, const std::string& text) {
  Mirror* mirror = mirrorOf(view);
  if (!mirror) return false;
  GtkWidget* target = mirror->keyboardTarget();
  if (GTK_IS_EDITABLE(target)) {
    // The insert advances the position past the new text; setting it back moves the cursor there,
    // as typing leaves it.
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

// Takes the first response whose label equals the title and that is enabled; a disabled match is
// skipped, as its greyed button could not be clicked.
bool Presenter::respondToAlert(const ui::AlertController& alert, const std::string& title) {
  auto view = alert.viewIfLoaded();
  auto* shown = view ? dynamic_cast<AlertMirror*>(mirrorOf(*view)) : nullptr;
  if (!shown) return false;
  auto* dialog = ADW_MESSAGE_DIALOG(shown->dialog());
  for (std::size_t i = 0; i < alert.actionButtons().size(); ++i) {
    std::string id = "action" + std::to_string(i);
    if (!adw_message_dialog_has_response(dialog, id.c_str()) ||
        title != adw_message_dialog_get_response_label(dialog, id.c_str()) ||
        !adw_message_dialog_get_response_enabled(dialog, id.c_str())) {
      continue;
    }
    // The response is emitted first so the alert's handler sees it, and then the dialog is closed,
    // as a click on its button ends it.
    adw_message_dialog_response(dialog, id.c_str());
    gtk_window_close(GTK_WINDOW(dialog));
    return true;
  }
  return false;
}

// gtk_window_close goes through the window's close-request, as the title bar's button does, rather
// than destroying it.
bool Presenter::closeWindow(const ui::Window& window) {
  Host* host = hostOf(window);
  if (!host) return false;
  gtk_window_close(GTK_WINDOW(host->window));
  return true;
}

// The frame reported is the rectangle the popover points at, not its own allocation. When nothing
// is pointed at, stateOf's frame stays.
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

// The picker's mirror sits on the container above the picker's view. The dialog exists only while
// GTK's own file chooser dialog is the one used, and is null otherwise.
GtkWidget* Presenter::documentPickerDialog(const ui::DocumentPickerViewController& picker) const {
  auto view = picker.viewIfLoaded();
  auto container = view ? view->superview() : nullptr;
  auto* shown = container ? dynamic_cast<DocumentPickerMirror*>(mirrorOf(*container)) : nullptr;
  return shown ? shown->chooser().fallbackDialog() : nullptr;
}

// transientForWindow holds only when the picker's window has a host and the dialog is transient
// for exactly that host's GTK window.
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
  // The filter and file lists, and each item taken from them, are references of their own, so each
  // is unreffed after reading.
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
    // A selected file with no local path, such as a remote location, is left out of selected.
    if (char* path = g_file_get_path(file)) {
      state.selected.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  return state;
}

// Returns GTK's own answer, which is false when the chooser cannot select the path.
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
  // Open answers with ACCEPT and anything else with CANCEL, the same responses the dialog's
  // buttons emit.
  gtk_dialog_response(GTK_DIALOG(dialog), open ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  return true;
}

// Finds the nearest ancestor of the presented view whose mirror is a popover. Returns nothing when
// the controller's view is not loaded.
GtkWidget* Presenter::popoverOf(const ui::ViewController& presented) const {
  auto view = presented.viewIfLoaded();
  for (auto v = view ? view->superview() : nullptr; v; v = v->superview()) {
    if (auto* popover = dynamic_cast<PopoverMirror*>(mirrorOf(*v))) return popover->widget();
  }
  return nullptr;
}

bool Presenter::activatePresentationAction(const ui::ViewController& presented, const std::string& action) {
  GtkWidget* popover = popoverOf(presented);
  // The action name is looked up in the action groups reachable from the popover, such as
  // "share.copy"; false when none has it.
  return popover && gtk_widget_activate_action(popover, action.c_str(), nullptr);
}

namespace {

// Whether a toplevel window of the GTK type is on the display.
bool isShowingToplevel(GType type) {
  // The toplevels list is not owned here, but each item taken from it is, hence the unref.
  // g_type_is_a also counts subclasses, and the loop stops at the first mapped match.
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
  // The map is keyed by address, so the weak pointer must still lead to this same interaction. An
  // entry left by a dead one at a reused address is not read.
  if (it == findBars_.end() || it->second.interaction.lock().get() != &interaction) return std::nullopt;
  GtkWidget* bar = it->second.bar->widget();
  WidgetState state = stateOf(bar);
  // Shown needs both the bar mapped and its search mode on, since a mapped bar can have its
  // revealer closed.
  state.visible = gtk_widget_get_mapped(bar) && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar));
  GtkWidget* entry = it->second.bar->entry();
  state.text = gtk_editable_get_text(GTK_EDITABLE(entry));
  // As with any entry, focus lives on the delegate text widget.
  state.focused = gtk_widget_has_focus(GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(entry))));
  return state;
}

bool Presenter::writeSnapshot(const ui::Window& window, const std::string& path) const {
  Host* host = hostOf(window);
  return host && writeWindowPng(host->window, path);
}

bool Presenter::scrollTable(const ui::View& table, double dy) {
  auto* shown = dynamic_cast<TableMirror*>(mirrorOf(table));
  if (!shown) return false;
  shown->list().scrollBy(dy);
  return true;
}

// Row widgets are counted by TableList across all lists, and are added to the presenter's own
// count.
std::size_t Presenter::widgetsMade() const { return widgetsMade_ + TableList::rowWidgetsMade(); }

namespace {

// A point in a widget's coordinates, on its X window.
std::optional<Presenter::NativePoint> nativePointIn(GtkWidget* widget, double x, double y) {
  // Maps widget coordinates to the native's, then adds the surface transform, which is the
  // native's offset inside its surface. For example, out (10,20) with transform (12,12) gives
  // (22,32). Returns none when the widget is unmapped or the surface has no X window.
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

// The point is in the view's bounds coordinates, and the widget's start at 0, so the bounds origin
// is subtracted. For example, bounds origin (0,100) and point (5,130) give (5,30) in the widget.
std::optional<Presenter::NativePoint> Presenter::nativePoint(const ui::View& view, ui::Point point) const {
  Mirror* mirror = mirrorOf(view);
  if (!mirror) return std::nullopt;
  ui::Point origin = view.bounds().origin;
  return nativePointIn(mirror->widget(), point.x - origin.x, point.y - origin.y);
}

std::optional<Presenter::NativePoint> Presenter::presentationItemPoint(const ui::ViewController& presented,
                                                                        const std::string& title) const {
  GtkWidget* popover = popoverOf(presented);
  // The button is looked up by its title in the popover, as share popovers lay them out.
  GtkWidget* button = popover ? shareButton(popover, title) : nullptr;
  if (!button) return std::nullopt;
  // Aims at the button's centre: an 80 by 30 button gives (40,15) before mapping to the X window.
  return nativePointIn(button, gtk_widget_get_width(button) / 2.0, gtk_widget_get_height(button) / 2.0);
}

}  // namespace gtk
