#include "platform/gtk/find_bar.h"

#include <algorithm>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirror.h"

namespace gtk {

namespace {

using Interaction = std::weak_ptr<ui::FindInteraction>;

// The interaction held weakly as a signal's user data, freed with the connection.
gpointer hold(const Interaction& interaction) { return new Interaction(interaction); }
std::shared_ptr<ui::FindInteraction> held(gpointer data) { return static_cast<Interaction*>(data)->lock(); }
void release(gpointer data, GClosure*) { delete static_cast<Interaction*>(data); }

void connect(gpointer instance, const char* signal, GCallback callback, const Interaction& interaction) {
  g_signal_connect_data(instance, signal, callback, hold(interaction), release, GConnectFlags(0));
}

GtkWidget* iconButton(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

// The entry's text becomes the model's before a move: a text typed a moment ago is searched first
// (its first match becomes current) instead of moving from the last one.
void move(const std::shared_ptr<ui::FindInteraction>& interaction, GtkEditable* entry, bool backwards) {
  std::string text = gtk_editable_get_text(entry);
  if (text != interaction->searchText()) {
    interaction->setSearchText(text);
    return;
  }
  if (backwards)
    interaction->findPrevious();
  else
    interaction->findNext();
}

}  // namespace

FindBar::FindBar(const std::shared_ptr<ui::FindInteraction>& interaction) : interaction_(interaction) {
  entry_ = gtk_search_entry_new();
  gtk_widget_set_hexpand(entry_, TRUE);
  gtk_widget_set_size_request(entry_, 120, -1);
  GtkWidget* previous = iconButton("go-up-symbolic", "Previous");
  GtkWidget* next = iconButton("go-down-symbolic", "Next");
  GtkWidget* moves = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(moves, "linked");
  gtk_box_append(GTK_BOX(moves), previous);
  gtk_box_append(GTK_BOX(moves), next);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(row), entry_);
  gtk_box_append(GTK_BOX(row), moves);

  bar_ = gtk_search_bar_new();
  g_object_ref_sink(bar_);
  gtk_search_bar_set_child(GTK_SEARCH_BAR(bar_), row);
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_EDITABLE(entry_));
  // Shown at once: the bar comes and goes with the model's navigator.
  if (GtkWidget* revealer = gtk_widget_get_first_child(bar_); GTK_IS_REVEALER(revealer))
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_NONE);
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);

  Interaction weak = interaction;
  connect(entry_, "search-changed", asCallback(+[](GtkSearchEntry* entry, gpointer data) {
            // The bar empties its entry as it closes: the navigator's text stays for the next time.
            auto* bar = gtk_widget_get_ancestor(GTK_WIDGET(entry), GTK_TYPE_SEARCH_BAR);
            if (!bar || !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar)) || isReconciling()) return;
            if (auto interaction = held(data)) interaction->setSearchText(gtk_editable_get_text(GTK_EDITABLE(entry)));
          }),
          weak);
  GCallback forwards = asCallback(+[](GtkSearchEntry* entry, gpointer data) {
    if (auto interaction = held(data)) move(interaction, GTK_EDITABLE(entry), false);
  });
  connect(entry_, "activate", forwards, weak);
  connect(entry_, "next-match", forwards, weak);
  connect(entry_, "previous-match", asCallback(+[](GtkSearchEntry* entry, gpointer data) {
            if (auto interaction = held(data)) move(interaction, GTK_EDITABLE(entry), true);
          }),
          weak);
  // Shift+Enter goes back; the entry's own activation takes plain Enter.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  connect(keys, "key-pressed",
          asCallback(+[](GtkEventControllerKey* keys, guint key, guint, GdkModifierType state, gpointer data) -> gboolean {
            bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter;
            auto interaction = held(data);
            if (!enter || !(state & GDK_SHIFT_MASK) || !interaction) return FALSE;
            GtkWidget* entry = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys));
            move(interaction, GTK_EDITABLE(entry), true);
            return TRUE;
          }),
          weak);
  gtk_widget_add_controller(entry_, keys);
  connect(previous, "clicked", asCallback(+[](GtkButton*, gpointer data) {
            if (auto interaction = held(data)) interaction->findPrevious();
          }),
          weak);
  connect(next, "clicked", asCallback(+[](GtkButton*, gpointer data) {
            if (auto interaction = held(data)) interaction->findNext();
          }),
          weak);
  // Escape in the entry and the close button end the bar's search mode: the model's navigator goes,
  // and the bar with it.
  connect(bar_, "notify::search-mode-enabled", asCallback(+[](GtkSearchBar* bar, GParamSpec*, gpointer data) {
            auto interaction = held(data);
            if (interaction && !isReconciling() && !gtk_search_bar_get_search_mode(bar))
              interaction->dismissFindNavigator();
          }),
          weak);
  showSearchText();
}

FindBar::~FindBar() {
  {
    ReconcileScope scope;  // its focused entry going raises signals that are not the user's
    removeFromParent(bar_);
  }
  g_object_unref(bar_);
}

void FindBar::place(GtkWidget* container, const ui::Rect& page) {
  int minimum = 0, natural = 0;
  int width = std::max(1, static_cast<int>(page.width()));
  gtk_widget_measure(bar_, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
  double height = std::min<double>(natural, page.height());
  Placement placement{{page.width(), height}, {page.midX(), page.minY() + height / 2}, {}};
  const Placement* last = placementOf(bar_);
  bool moved = !last || last->size != placement.size || last->center != placement.center;
  if (moved || gtk_widget_get_parent(bar_) != container) placeChild(container, bar_, placement);
  // Above the views: the container's last child is drawn last.
  if (gtk_widget_get_next_sibling(bar_)) gtk_widget_insert_before(bar_, container, nullptr);
}

void FindBar::present() {
  showSearchText();
  ReconcileScope scope;
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::showSearchText() {
  auto interaction = interaction_.lock();
  if (!interaction || interaction->searchText() == gtk_editable_get_text(GTK_EDITABLE(entry_))) return;
  ReconcileScope scope;
  gtk_editable_set_text(GTK_EDITABLE(entry_), interaction->searchText().c_str());
  gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
}

}  // namespace gtk
