// Text fields and text views: typing goes into the model as the model's own replacement of a range
// (its delegate may refuse or change it), focus as the model's first responder; the widget keeps
// only what the model accepted.
#include <algorithm>
#include <vector>

#include "platform/base/strings.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/style.h"
#include "platform/gtk/widget_text.h"
#include "platform/gtk/widget_tree.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"

namespace gtk {

namespace {

// The UTF-16 index of a character offset (what GTK counts) in UTF-8 text.
std::size_t utf16Index(const char* text, int characters) {
  const char* end = g_utf8_offset_to_pointer(text, std::max(characters, 0));
  return base::utf16Length(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The text with the UTF-16 range replaced.
std::string spliced(const std::string& text, ui::TextRange range, const std::string& replacement) {
  std::size_t length = base::utf16Length(text);
  return base::utf16Substring(text, 0, range.location) + replacement +
         base::utf16Substring(text, range.end(), length - std::min(length, range.end()));
}

// Offers the edit to the model. True when the model's text is now the widget's text with the edit
// made, so GTK may make it too; false when the model refused or changed it (the widget then shows
// the model's text on a later turn).
template <class Model>
bool offerEdit(Model& model, const std::string& widgetText, ui::TextRange range, const std::string& replacement) {
  bool inStep = model.text() == widgetText;
  model.simulateReplace(range, replacement);
  return inStep && model.text() == spliced(widgetText, range, replacement);
}

// Focus follows the model: a widget the model does not let take it gives it back.
void connectFocus(GtkWidget* widget, const std::shared_ptr<ui::View>& view) {
  GtkEventController* focus = gtk_event_controller_focus_new();
  g_signal_connect_data(focus, "enter", asCallback(+[](GtkEventController* controller, gpointer data) {
                          auto view = heldView(data);
                          if (isReconciling() || !view || view->isFirstResponder()) return;
                          if (view->becomeFirstResponder()) return;
                          postToWidget(gtk_event_controller_get_widget(controller), [](GtkWidget* widget) {
                            if (gtk_widget_has_focus(widget)) gtk_root_set_focus(gtk_widget_get_root(widget), nullptr);
                          });
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  g_signal_connect_data(focus, "leave", asCallback(+[](GtkEventController* controller, gpointer data) {
                          auto view = heldView(data);
                          GtkWidget* widget = gtk_event_controller_get_widget(controller);
                          auto* window = GTK_WINDOW(gtk_widget_get_root(widget));
                          // A window that is no longer active keeps its focus, as the phone keeps its
                          // first responder when another program comes forward.
                          if (isReconciling() || !view || !view->isFirstResponder() || !gtk_window_is_active(window))
                            return;
                          if (view->resignFirstResponder()) return;
                          postToWidget(widget, [](GtkWidget* widget) { gtk_widget_grab_focus(widget); });
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  gtk_widget_add_controller(widget, focus);
}

// Tab and Shift+Tab go from a text field to the next or previous one among the rows of its list: GTK's
// list lets Tab leave the list at once, so a form made of rows (a title and a file name) would never
// reach its second field from the keyboard. Past the first or last field, Tab goes on as usual.
void connectTabBetweenRows(GtkWidget* entry) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state,
                                  gpointer) -> gboolean {
                     bool tab = keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab || keyval == GDK_KEY_ISO_Left_Tab;
                     if (!tab || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK))) return FALSE;
                     GtkWidget* entry = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
                     GtkWidget* list = gtk_widget_get_ancestor(entry, GTK_TYPE_LIST_VIEW);
                     if (!list) return FALSE;
                     // The text fields of the list's shown rows, in the rows' order.
                     std::vector<GtkWidget*> fields = widgetsWhere(list, [](GtkWidget* widget) {
                       return GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget) && gtk_widget_is_sensitive(widget);
                     });
                     auto at = std::find(fields.begin(), fields.end(), entry);
                     if (at == fields.end()) return FALSE;
                     bool backwards = keyval == GDK_KEY_ISO_Left_Tab || (state & GDK_SHIFT_MASK);
                     if (backwards ? at == fields.begin() : at + 1 == fields.end()) return FALSE;
                     return gtk_widget_grab_focus(backwards ? *(at - 1) : *(at + 1));
                   }),
                   nullptr);
  gtk_widget_add_controller(entry, keys);
}

}  // namespace

// --- text fields

TextFieldMirror::TextFieldMirror(const std::shared_ptr<ui::View>& view) : Mirror(gtk_entry_new()) {
  GtkWidget* entry = widget();
  GtkEditable* text = gtk_editable_get_delegate(GTK_EDITABLE(entry));
  g_signal_connect_data(
      text, "insert-text",
      asCallback(+[](GtkEditable* editable, const char* added, int length, int* position, gpointer data) {
        auto field = std::static_pointer_cast<ui::TextField>(heldView(data));
        if (isReconciling() || !field) return;
        const char* current = gtk_editable_get_text(editable);
        std::string inserted = length < 0 ? std::string(added) : std::string(added, static_cast<std::size_t>(length));
        if (!offerEdit(*field, current, {utf16Index(current, *position), 0}, inserted)) {
          g_signal_stop_emission_by_name(editable, "insert-text");
        }
      }),
      holdView(view), releaseHeldView, GConnectFlags(0));
  g_signal_connect_data(text, "delete-text", asCallback(+[](GtkEditable* editable, int start, int end, gpointer data) {
                          auto field = std::static_pointer_cast<ui::TextField>(heldView(data));
                          if (isReconciling() || !field) return;
                          const char* current = gtk_editable_get_text(editable);
                          if (end < 0) end = static_cast<int>(g_utf8_strlen(current, -1));
                          std::size_t from = utf16Index(current, start), to = utf16Index(current, end);
                          if (!offerEdit(*field, current, {from, to - from}, "")) {
                            g_signal_stop_emission_by_name(editable, "delete-text");
                          }
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  connectToView(entry, "activate", view, [](ui::View& v) { static_cast<ui::TextField&>(v).simulateReturn(); });
  g_signal_connect_data(entry, "icon-press", asCallback(+[](GtkEntry*, GtkEntryIconPosition icon, gpointer data) {
                          auto field = std::static_pointer_cast<ui::TextField>(heldView(data));
                          if (!isReconciling() && field && icon == GTK_ENTRY_ICON_SECONDARY) field->simulateClear();
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  connectFocus(entry, view);
  connectTabBetweenRows(entry);
}

void TextFieldMirror::update(const ui::View& view) {
  auto& field = static_cast<const ui::TextField&>(view);
  ReconcileScope scope;
  GtkEntry* entry = GTK_ENTRY(widget());
  if (field.text() != gtk_editable_get_text(GTK_EDITABLE(entry))) {
    gtk_editable_set_text(GTK_EDITABLE(entry), field.text().c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  }
  gtk_entry_set_placeholder_text(entry, field.placeholder().c_str());
  gtk_entry_set_has_frame(entry, field.borderStyle() != ui::TextBorderStyle::None);
  float x = 0;
  if (field.textAlignment() == ui::TextAlignment::Center)
    x = 0.5f;
  else if (field.textAlignment() == ui::TextAlignment::Right)
    x = 1;
  gtk_entry_set_alignment(entry, x);
  bool clear = false;
  switch (field.clearButtonMode()) {
    case ui::TextFieldViewMode::Always:
      clear = true;
      break;
    case ui::TextFieldViewMode::WhileEditing:
      clear = field.isEditing();
      break;
    case ui::TextFieldViewMode::UnlessEditing:
      clear = !field.isEditing();
      break;
    default:
      break;
  }
  clear = clear && !field.text().empty();
  gtk_entry_set_icon_from_icon_name(entry, GTK_ENTRY_ICON_SECONDARY, clear ? "edit-clear-symbolic" : nullptr);
  // A search bar's field is the desktop's search entry: the magnifier before the text.
  if (dynamic_cast<const ui::SearchBar*>(view.superview().get()) && !gtk_entry_get_icon_name(entry, GTK_ENTRY_ICON_PRIMARY))
    gtk_entry_set_icon_from_icon_name(entry, GTK_ENTRY_ICON_PRIMARY, "system-search-symbolic");
  gtk_widget_set_sensitive(widget(), field.isEnabled());
}

std::string TextFieldMirror::style(const ui::View& view) const {
  auto& field = static_cast<const ui::TextField&>(view);
  return cssRule(boxStyle(view) + "color:" + cssColorIn(view, field.textColor()) + ";" +
                 cssFont(*field.font(), field.font()->pointSize()));
}

// --- text views

TextViewMirror::TextViewMirror(const std::shared_ptr<ui::View>& view)
    : Mirror(gtk_scrolled_window_new()), text_(gtk_text_view_new()) {
  GtkWidget* scrolled = widget();
  GtkWidget* text = text_;
  // The text's colour and font go to the text itself.
  setStyledWidget(text);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), text);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  g_signal_connect_data(
      buffer, "insert-text",
      asCallback(+[](GtkTextBuffer* buffer, GtkTextIter* at, const char* added, int length, gpointer data) {
        auto model = std::static_pointer_cast<ui::TextView>(heldView(data));
        if (isReconciling() || !model) return;
        std::string current = bufferText(buffer);
        std::string inserted = length < 0 ? std::string(added) : std::string(added, static_cast<std::size_t>(length));
        if (!offerEdit(*model, current, {utf16Index(current.c_str(), gtk_text_iter_get_offset(at)), 0}, inserted))
          g_signal_stop_emission_by_name(buffer, "insert-text");
      }),
      holdView(view), releaseHeldView, GConnectFlags(0));
  g_signal_connect_data(buffer, "delete-range",
                        asCallback(+[](GtkTextBuffer* buffer, GtkTextIter* from, GtkTextIter* to, gpointer data) {
                          auto model = std::static_pointer_cast<ui::TextView>(heldView(data));
                          if (isReconciling() || !model) return;
                          std::string current = bufferText(buffer);
                          std::size_t a = utf16Index(current.c_str(), gtk_text_iter_get_offset(from));
                          std::size_t b = utf16Index(current.c_str(), gtk_text_iter_get_offset(to));
                          if (!offerEdit(*model, current, {std::min(a, b), std::max(a, b) - std::min(a, b)}, ""))
                            g_signal_stop_emission_by_name(buffer, "delete-range");
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  connectFocus(text, view);
}

void TextViewMirror::update(const ui::View& view) {
  auto& model = static_cast<const ui::TextView&>(view);
  ReconcileScope scope;
  GtkTextView* text = GTK_TEXT_VIEW(text_);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(text);
  if (model.text() != bufferText(buffer))
    gtk_text_buffer_set_text(buffer, model.text().c_str(), static_cast<int>(model.text().size()));
  gtk_text_view_set_editable(text, model.isEditable());
  gtk_text_view_set_cursor_visible(text, model.isEditable());
  gtk_widget_set_can_focus(text_, model.isEditable() || model.isSelectable());
  ui::EdgeInsets inset = model.textContainerInset();
  gtk_text_view_set_top_margin(text, static_cast<int>(inset.top));
  gtk_text_view_set_bottom_margin(text, static_cast<int>(inset.bottom));
  gtk_text_view_set_left_margin(text, static_cast<int>(inset.left));
  gtk_text_view_set_right_margin(text, static_cast<int>(inset.right));
  GtkJustification justification = GTK_JUSTIFY_LEFT;
  if (model.textAlignment() == ui::TextAlignment::Center)
    justification = GTK_JUSTIFY_CENTER;
  else if (model.textAlignment() == ui::TextAlignment::Right)
    justification = GTK_JUSTIFY_RIGHT;
  else if (model.textAlignment() == ui::TextAlignment::Justified)
    justification = GTK_JUSTIFY_FILL;
  gtk_text_view_set_justification(text, justification);
}

std::string TextViewMirror::style(const ui::View& view) const {
  auto& text = static_cast<const ui::TextView&>(view);
  return cssRule(boxStyle(view) + "color:" + cssColorIn(view, text.textColor()) + ";" +
                 cssFont(*text.font(), text.font()->pointSize()));
}

}  // namespace gtk
