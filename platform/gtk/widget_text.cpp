/*
 * Works out the text a GTK widget shows by trying one kind of widget after another and taking the
 * first that fits. Labels, editables, text views (directly or inside a scrolled window and its
 * viewport) and buttons are read through their own accessors. Any other widget falls back to its
 * string properties. isDrawnCut separately judges whether a label has less room than its text
 * needs.
 */
#include "platform/gtk/widget_text.h"

namespace gtk {

// The class is checked first for a readable string property of that name, so g_object_get is only
// asked for a value that fits in a gchar*; any other case gives an empty string.
std::string stringProperty(GtkWidget* widget, const char* name) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(widget), name);
  if (!spec || spec->value_type != G_TYPE_STRING || !(spec->flags & G_PARAM_READABLE)) return "";
  gchar* value = nullptr;
  g_object_get(widget, name, &value, nullptr);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

namespace {

// Returns null for anything other than a text view or a scrolled window whose child, or whose
// viewport's child, is one.
GtkTextView* textViewIn(GtkWidget* widget) {
  if (GTK_IS_TEXT_VIEW(widget)) return GTK_TEXT_VIEW(widget);
  if (!GTK_IS_SCROLLED_WINDOW(widget)) return nullptr;
  GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
  if (GTK_IS_VIEWPORT(child)) child = gtk_viewport_get_child(GTK_VIEWPORT(child));
  return GTK_IS_TEXT_VIEW(child) ? GTK_TEXT_VIEW(child) : nullptr;
}

// A button's title: its label, else the shown label of its content (an image beside a title).
std::string buttonTitle(GtkButton* button) {
  // With no label set, the walk goes down first children only. At each level it returns the widget
  // if it is a label, else the last visible label among its children. For example, a box holding
  // an image and a visible label yields that label's text.
  if (const char* label = gtk_button_get_label(button)) return label;
  for (GtkWidget* w = gtk_button_get_child(button); w; w = gtk_widget_get_first_child(w)) {
    if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
    std::string text;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
      if (GTK_IS_LABEL(c) && gtk_widget_get_visible(c)) text = gtk_label_get_text(GTK_LABEL(c));
    }
    if (!text.empty()) return text;
  }
  return "";
}

}  // namespace

// Passing TRUE includes hidden characters. The text is copied before the GLib string is freed.
std::string bufferText(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string copy = text;
  g_free(text);
  return copy;
}

// The order decides mixed cases: a label or editable is read before anything else. Properties are
// tried as title, heading, label, then text, and the first non-empty one wins.
std::string shownText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_EDITABLE(widget)) return gtk_editable_get_text(GTK_EDITABLE(widget));
  if (GtkTextView* text = textViewIn(widget)) return bufferText(gtk_text_view_get_buffer(text));
  if (GTK_IS_BUTTON(widget)) return buttonTitle(GTK_BUTTON(widget));
  for (const char* name : {"title", "heading", "label", "text"}) {
    std::string text = stringProperty(widget, name);
    if (!text.empty()) return text;
  }
  return "";
}

// A label that is not ellipsized can still be cut vertically. If wrapping at its allocated width
// of 100 needs a minimum height of 60 but it was given 40, it counts as cut.
bool isDrawnCut(GtkLabel* label) {
  if (pango_layout_is_ellipsized(gtk_label_get_layout(label))) return true;
  // Measured for its whole box (its padding too), as GTK measures it.
  GtkAllocation box;
  gtk_widget_get_allocation(GTK_WIDGET(label), &box);
  int minimum = 0;
  gtk_widget_measure(GTK_WIDGET(label), GTK_ORIENTATION_VERTICAL, box.width, &minimum, nullptr, nullptr, nullptr);
  return minimum > box.height;
}

}  // namespace gtk
