/*
 * Shows a table model in a GtkListView inside a scrolled window, over the row list from
 * table_rows.h. The list's signal factory gives each row widget a title label in setup. Bind
 * records the row in bound_ and sizes it, and unbind forgets it and strips the cell widgets it
 * held. refresh takes the table's pending row changes, edits the list to follow them, then resizes
 * every bound row, moves each on-screen cell widget into the bound row of its index path and
 * applies the insets. bound_ is the state that bind, unbind, refresh, placeCells, anchors and
 * shownTexts all share.
 */
#include "platform/gtk/table_list.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/table_rows.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/section_footer.h"

namespace gtk {

namespace {

// Counts setup calls across every TableList in the process and is never reset.
std::size_t gRowWidgetsMade = 0;

// GTK's list rows take no room and draw nothing of their own: the model's cells and titles do.
void installListStyle() {
  // Set only once a display exists, so a list built with no display tries again on the next
  // construction.
  static bool installed = false;
  GdkDisplay* display = gdk_display_get_default();
  if (installed || !display) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  ".tomelet-table, .tomelet-table > row, .tomelet-table > row:hover,"
                                  " .tomelet-table > row:selected { background: none; padding: 0; margin: 0;"
                                  " min-height: 0; border: none; outline: none; box-shadow: none; }"
                                  " .tomelet-table-title { padding: 0 16px; }",  // ui::kSectionTitleInset
                                  -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The title is placed in setup before any cell widget, so it stays the first child; unbind relies
// on that order.
GtkWidget* titleOf(GtkWidget* row) { return gtk_widget_get_first_child(row); }

// A header's title is one line; a footer's wraps in the model's footer font, as the model measured
// its height.
void showAsFooter(GtkLabel* title, bool footer) {
  // The attribute list is replaced on every call, so a footer widget that is recycled as a header
  // loses the footer font.
  gtk_label_set_wrap(title, footer);
  gtk_label_set_wrap_mode(title, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_ellipsize(title, footer ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
  PangoAttrList* attributes = pango_attr_list_new();
  if (footer) {
    PangoFontDescription* font = ui::newPangoFontDescription(*ui::sectionFooterFont());
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(font));
    pango_font_description_free(font);
  }
  gtk_label_set_attributes(title, attributes);
  pango_attr_list_unref(attributes);
}

// Where an entry lies in the table's content; an empty rectangle for one the table no longer has.
ui::Rect rectOf(ui::TableView& table, const RowEntry& entry) {
  // A stale entry for a section the table has dropped gives an empty rect: sizeRow turns it into
  // height 0 and anchors skips it.
  if (entry.section >= table.numberOfSections()) return {};
  switch (entry.kind) {
    case RowKind::Header:
      return table.rectForHeaderInSection(entry.section);
    case RowKind::Footer:
      return table.rectForFooterInSection(entry.section);
    default:
      // Only rows need this bound; headers and footers depend on the section alone.
      if (entry.row >= table.numberOfRowsInSection(entry.section)) return {};
      return table.rectForRowAtIndexPath({entry.section, entry.row});
  }
}

}  // namespace

struct TableList::Glue {
  // Selection and activation are turned off so the list never marks or activates a row itself.
  static void setup(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    ++gRowWidgetsMade;
    gtk_list_item_set_selectable(item, FALSE);
    gtk_list_item_set_activatable(item, FALSE);
    GtkWidget* row = newFrameContainer();
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    gtk_widget_add_css_class(title, "tomelet-table-title");
    placeChild(row, title, {});
    gtk_list_item_set_child(item, row);
  }
  static void bind(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
    static_cast<TableList*>(data)->bindRow(gtk_list_item_get_child(item), gtk_list_item_get_item(item));
  }
  static void unbind(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
    auto* self = static_cast<TableList*>(data);
    GtkWidget* row = gtk_list_item_get_child(item);
    // From here on, refresh, placeCells and anchors no longer touch this widget.
    std::erase_if(self->bound_, [&](const auto& bound) { return bound.first == row; });
    // The cell's widget leaves with its row: it belongs to whichever row shows its cell next.
    for (GtkWidget* child = gtk_widget_get_last_child(row); child && child != titleOf(row);) {
      // The previous sibling is read before removal, because removing the child unlinks it from
      // its siblings.
      GtkWidget* previous = gtk_widget_get_prev_sibling(child);
      removeFromParent(child);
      child = previous;
    }
  }
};

TableList::TableList(const std::shared_ptr<ui::TableView>& table, std::function<std::vector<CellWidget>()> cells)
    : table_(table), cells_(std::move(cells)), rows_(newTableRows()) {
  installListStyle();
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(Glue::setup), this);
  g_signal_connect(factory, "bind", G_CALLBACK(Glue::bind), this);
  g_signal_connect(factory, "unbind", G_CALLBACK(Glue::unbind), this);
  // gtk_no_selection_new takes over the reference it is given, so the extra ref keeps rows_ alive
  // for this object until the destructor drops it.
  list_ = gtk_list_view_new(GTK_SELECTION_MODEL(gtk_no_selection_new(G_LIST_MODEL(g_object_ref(rows_)))), factory);
  gtk_widget_set_focusable(list_, FALSE);
  gtk_widget_add_css_class(list_, "tomelet-table");
  scrolled_ = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled_), list_);
  // The scrolled window is held through the object's whole life, whatever container it is put in.
  g_object_ref_sink(scrolled_);
  follower_ = std::make_unique<ScrollFollower>(GTK_SCROLLED_WINDOW(scrolled_), table, [this] { return anchors(); });
  refresh();
}

TableList::~TableList() {
  // Goes first because the follower's anchor callback reads bound_ and table_ through this.
  follower_.reset();
  // The list's factory must not reach this object while GTK tears the rows down.
  g_signal_handlers_disconnect_by_data(gtk_list_view_get_factory(GTK_LIST_VIEW(list_)), this);
  // Rows that GTK tears down later find no factory to call.
  gtk_list_view_set_factory(GTK_LIST_VIEW(list_), nullptr);
  g_object_unref(scrolled_);
  g_object_unref(rows_);
}

std::size_t TableList::rowWidgetsMade() { return gRowWidgetsMade; }

void TableList::refresh() {
  auto table = table_.lock();
  if (!table) return;
  std::vector<ui::TableViewRowsChange> changes = table->takeRowsChanges();
  // A table that never reported its rows (its first load) is listed as it is now.
  if (!changes.empty() || (g_list_model_get_n_items(rows_) == 0 && table->numberOfSections() > 0))
    followTable(rows_, *table, changes);
  // Heights and titles can change without any row change, so every bound row is sized again.
  for (const auto& [row, item] : bound_) sizeRow(row, item);
  placeCells();
  applyInsets(*table);
}

// The content inset keeps the list's rows clear of what covers the table's edges (bars over it): at
// rest the first row sits below the top inset, at the end the last above the bottom one. The model's
// offset then runs from minus the top inset, which is where GTK's rows put it too (scroll_follower.h).
void TableList::applyInsets(const ui::TableView& table) {
  // Rounds to the nearest whole pixel and clamps below at zero: 20.6 gives 21, and -3 gives 0.
  auto whole = [](double v) { return std::max(0, static_cast<int>(std::lround(v))); };
  ui::EdgeInsets content = table.contentInset();
  gtk_widget_set_margin_top(list_, whole(content.top));
  gtk_widget_set_margin_bottom(list_, whole(content.bottom));
  gtk_widget_set_margin_start(list_, whole(content.left));
  gtk_widget_set_margin_end(list_, whole(content.right));
  ui::EdgeInsets indicator = table.verticalScrollIndicatorInsets();
  // Indicator insets move only the vertical scrollbar, not the rows.
  GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled_));
  gtk_widget_set_margin_top(bar, whole(indicator.top));
  gtk_widget_set_margin_bottom(bar, whole(indicator.bottom));
}

void TableList::bindRow(GtkWidget* row, gpointer item) {
  bound_.emplace_back(row, item);
  sizeRow(row, item);
  // A newly bound row takes its cell at once if the model has already built one for that path.
  placeCells();
}

void TableList::sizeRow(GtkWidget* row, gpointer item) {
  auto table = table_.lock();
  if (!table) return;
  const RowEntry& entry = rowEntryOf(item);
  ui::Rect rect = rectOf(*table, entry);
  // Only the height comes from the model, rounded (43.5 gives 44); the width is left to GTK.
  gtk_widget_set_size_request(row, -1, std::max(0, static_cast<int>(std::lround(rect.height()))));
  GtkWidget* title = titleOf(row);
  std::optional<std::string> text;
  if (entry.kind == RowKind::Header) text = table->headerTitleForSection(entry.section);
  if (entry.kind == RowKind::Footer) text = table->footerTitleForSection(entry.section);
  // Plain rows never get a text, so their title stays hidden, and so does a header or footer with
  // no title.
  gtk_widget_set_visible(title, text.has_value());
  if (text) {
    gtk_label_set_text(GTK_LABEL(title), text->c_str());
    // A recycled widget may have shown the other kind, so its class is removed before the new one
    // is added.
    gtk_widget_remove_css_class(title, entry.kind == RowKind::Header ? "dim-label" : "heading");
    gtk_widget_add_css_class(title, entry.kind == RowKind::Header ? "heading" : "dim-label");
    showAsFooter(GTK_LABEL(title), entry.kind == RowKind::Footer);
    placeChild(row, title, {rect.size, {rect.width() / 2, rect.height() / 2}, {}});
  }
}

void TableList::placeCells() {
  // Keyed by (section, row) of bound plain rows; headers and footers hold no cell.
  std::map<std::pair<std::size_t, std::size_t>, GtkWidget*> homes;
  for (const auto& [row, item] : bound_) {
    const RowEntry& entry = rowEntryOf(item);
    if (entry.kind == RowKind::Row) homes[{entry.section, entry.row}] = row;
  }
  for (const auto& cell : cells_()) {
    auto home = homes.find({cell.path.section(), cell.path.row()});
    // A cell whose row has no bound widget is detached, so it is not left behind inside a recycled
    // row.
    if (home == homes.end()) {
      if (gtk_widget_get_parent(cell.widget)) removeFromParent(cell.widget);
      continue;
    }
    placeChild(home->second, cell.widget, {cell.size, {cell.size.width / 2, cell.size.height / 2}, {}});
  }
}

void TableList::modelScrolled() { follower_->modelMoved(); }

// The follower is told first, so it takes the adjustment change that follows as the user's scroll.
void TableList::scrollBy(double dy) {
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled_));
  follower_->userScrolled();
  gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + dy);
}

namespace {

// Depth first, skipping hidden widgets and their subtrees; returns the first non-empty label text.
std::string firstText(GtkWidget* widget) {
  if (!gtk_widget_get_visible(widget)) return {};
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (std::string text = firstText(child); !text.empty()) return text;
  }
  return {};
}

}  // namespace

std::vector<std::string> TableList::shownTexts() const {
  std::vector<std::pair<guint, std::string>> rows;
  for (const auto& [row, item] : bound_) {
    guint position = 0;
    // The item is found by a linear search for each bound row. get_item returns a new reference,
    // which is dropped at once because only the pointer is compared and the slot keeps its own. An
    // item that is not found gets position n and sorts last.
    for (guint n = g_list_model_get_n_items(rows_); position < n; ++position) {
      gpointer at = g_list_model_get_item(rows_, position);
      g_object_unref(at);
      if (at == item) break;
    }
    rows.emplace_back(position, firstText(row));
  }
  // Sorts by list position; equal positions fall back to comparing the text.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> texts;
  for (auto& [position, text] : rows) texts.push_back(std::move(text));
  return texts;
}

std::vector<ScrollAnchor> TableList::anchors() const {
  std::vector<ScrollAnchor> anchors;
  auto table = table_.lock();
  if (!table) return anchors;
  for (const auto& [row, item] : bound_) {
    ui::Rect rect = rectOf(*table, rowEntryOf(item));
    // Rows with no height, such as stale entries, give no anchor for the follower to track.
    if (rect.height() > 0) anchors.push_back({row, rect.minY()});
  }
  return anchors;
}

}  // namespace gtk
