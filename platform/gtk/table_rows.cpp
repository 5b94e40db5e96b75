#include "platform/gtk/table_rows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace gtk {

namespace {

struct Slot {
  RowEntry entry;
  GObject* item = nullptr;  // made when the list is first asked for it; ours
};

}  // namespace

}  // namespace gtk

// --- the GObject types (C naming, as GObject wants)

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(TmlTableItem, tml_table_item, TML, TABLE_ITEM, GObject)
G_DECLARE_FINAL_TYPE(TmlTableRows, tml_table_rows, TML, TABLE_ROWS, GObject)
G_END_DECLS

struct _TmlTableItem {
  GObject parent_instance;
  gtk::RowEntry* entry;
};

struct _TmlTableRows {
  GObject parent_instance;
  std::vector<gtk::Slot>* slots;
  std::vector<gtk::RowEntry>* entries;  // the slots' entries, for readers that want them all
  std::uint64_t nextId;
};

G_DEFINE_FINAL_TYPE(TmlTableItem, tml_table_item, G_TYPE_OBJECT)

static void tml_table_item_finalize(GObject* object) {
  delete TML_TABLE_ITEM(object)->entry;
  G_OBJECT_CLASS(tml_table_item_parent_class)->finalize(object);
}

static void tml_table_item_class_init(TmlTableItemClass* klass) { G_OBJECT_CLASS(klass)->finalize = tml_table_item_finalize; }
static void tml_table_item_init(TmlTableItem* self) { self->entry = new gtk::RowEntry; }

static GType tml_table_rows_get_item_type(GListModel*) { return tml_table_item_get_type(); }
static guint tml_table_rows_get_n_items(GListModel* model) {
  return static_cast<guint>(TML_TABLE_ROWS(model)->slots->size());
}
static gpointer tml_table_rows_get_item(GListModel* model, guint position) {
  auto& slots = *TML_TABLE_ROWS(model)->slots;
  if (position >= slots.size()) return nullptr;
  gtk::Slot& slot = slots[position];
  if (!slot.item) {
    auto* item = TML_TABLE_ITEM(g_object_new(tml_table_item_get_type(), nullptr));
    *item->entry = slot.entry;
    slot.item = G_OBJECT(item);
  }
  return g_object_ref(slot.item);
}

static void tml_table_rows_model_init(GListModelInterface* iface) {
  iface->get_item_type = tml_table_rows_get_item_type;
  iface->get_n_items = tml_table_rows_get_n_items;
  iface->get_item = tml_table_rows_get_item;
}

G_DEFINE_FINAL_TYPE_WITH_CODE(TmlTableRows, tml_table_rows, G_TYPE_OBJECT,
                              G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, tml_table_rows_model_init))

static void tml_table_rows_finalize(GObject* object) {
  auto* self = TML_TABLE_ROWS(object);
  for (auto& slot : *self->slots)
    if (slot.item) g_object_unref(slot.item);
  delete self->slots;
  delete self->entries;
  G_OBJECT_CLASS(tml_table_rows_parent_class)->finalize(object);
}

static void tml_table_rows_class_init(TmlTableRowsClass* klass) { G_OBJECT_CLASS(klass)->finalize = tml_table_rows_finalize; }
static void tml_table_rows_init(TmlTableRows* self) {
  self->slots = new std::vector<gtk::Slot>;
  self->entries = new std::vector<gtk::RowEntry>;
  self->nextId = 1;
}

namespace gtk {

namespace {

// The table's entries now, without ids.
std::vector<RowEntry> flatten(ui::TableView& table) {
  std::vector<RowEntry> entries;
  for (std::size_t s = 0, sections = table.numberOfSections(); s < sections; ++s) {
    if (table.rectForHeaderInSection(s).height() > 0) entries.push_back({RowKind::Header, s, 0, 0});
    for (std::size_t r = 0, rows = table.numberOfRowsInSection(s); r < rows; ++r)
      entries.push_back({RowKind::Row, s, r, 0});
    if (table.rectForFooterInSection(s).height() > 0) entries.push_back({RowKind::Footer, s, 0, 0});
  }
  return entries;
}

void release(std::vector<Slot>::iterator from, std::vector<Slot>::iterator to) {
  for (auto it = from; it != to; ++it)
    if (it->item) g_object_unref(it->item);
}

// Takes out every stretch of slots that `goes` marks, from the end, telling of each; the items of
// slots that only move are kept in `moving`.
void removeMarked(TmlTableRows* self, const std::vector<bool>& goes,
                  std::unordered_map<std::uint64_t, GObject*>* moving = nullptr) {
  auto& slots = *self->slots;
  std::size_t end = slots.size();
  while (end > 0) {
    if (!goes[end - 1]) {
      --end;
      continue;
    }
    std::size_t start = end;
    while (start > 0 && goes[start - 1]) --start;
    if (moving) {
      for (std::size_t i = start; i < end; ++i) {
        if (slots[i].item) (*moving)[slots[i].entry.id] = std::exchange(slots[i].item, nullptr);
      }
    }
    release(slots.begin() + static_cast<long>(start), slots.begin() + static_cast<long>(end));
    slots.erase(slots.begin() + static_cast<long>(start), slots.begin() + static_cast<long>(end));
    g_list_model_items_changed(G_LIST_MODEL(self), static_cast<guint>(start), static_cast<guint>(end - start), 0);
    end = start;
  }
}

// The positions of the longest increasing run (not necessarily contiguous) of the values.
std::vector<bool> longestIncreasing(const std::vector<std::size_t>& values) {
  std::vector<std::size_t> tails, tailIndex;
  std::vector<long> previous(values.size(), -1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto at = std::lower_bound(tails.begin(), tails.end(), values[i]);
    std::size_t length = static_cast<std::size_t>(at - tails.begin());
    if (length > 0) previous[i] = static_cast<long>(tailIndex[length - 1]);
    if (at == tails.end()) {
      tails.push_back(values[i]);
      tailIndex.push_back(i);
    } else {
      *at = values[i];
      tailIndex[length] = i;
    }
  }
  std::vector<bool> kept(values.size(), false);
  for (long i = tails.empty() ? -1 : static_cast<long>(tailIndex.back()); i >= 0; i = previous[static_cast<std::size_t>(i)])
    kept[static_cast<std::size_t>(i)] = true;
  return kept;
}

// Edits the slots into `wanted` (entries with ids): slots whose ids are not wanted go, then those out
// of order, then the new ones come in; the rest stay, with their items.
void edit(TmlTableRows* self, const std::vector<RowEntry>& wanted) {
  auto& slots = *self->slots;
  std::unordered_map<std::uint64_t, std::size_t> place;
  for (std::size_t i = 0; i < wanted.size(); ++i) place[wanted[i].id] = i;
  std::vector<bool> goes(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) goes[i] = !place.count(slots[i].entry.id);
  removeMarked(self, goes);
  std::vector<std::size_t> order;
  for (const auto& slot : slots) order.push_back(place[slot.entry.id]);
  std::vector<bool> inOrder = longestIncreasing(order);
  goes.assign(slots.size(), false);
  for (std::size_t i = 0; i < slots.size(); ++i) goes[i] = !inOrder[i];
  std::unordered_map<std::uint64_t, GObject*> moving;
  removeMarked(self, goes, &moving);
  // The slots left are in the wanted order: whatever is wanted and not next among them is new.
  std::size_t at = 0;
  for (std::size_t w = 0; w < wanted.size();) {
    if (at < slots.size() && slots[at].entry.id == wanted[w].id) {
      slots[at].entry = wanted[w];
      if (slots[at].item) *TML_TABLE_ITEM(slots[at].item)->entry = wanted[w];
      ++at, ++w;
      continue;
    }
    std::size_t first = w;
    while (w < wanted.size() && !(at < slots.size() && slots[at].entry.id == wanted[w].id)) ++w;
    std::vector<Slot> added;
    for (std::size_t i = first; i < w; ++i) {
      GObject* item = nullptr;
      if (auto found = moving.find(wanted[i].id); found != moving.end()) {
        item = found->second;
        *TML_TABLE_ITEM(item)->entry = wanted[i];
        moving.erase(found);
      }
      added.push_back({wanted[i], item});
    }
    slots.insert(slots.begin() + static_cast<long>(at), added.begin(), added.end());
    g_list_model_items_changed(G_LIST_MODEL(self), static_cast<guint>(at), 0, static_cast<guint>(w - first));
    at += w - first;
  }
  for (auto& [id, item] : moving) g_object_unref(item);
  self->entries->clear();
  for (const auto& slot : slots) self->entries->push_back(slot.entry);
}

}  // namespace

GListModel* newTableRows() { return G_LIST_MODEL(g_object_new(tml_table_rows_get_type(), nullptr)); }

const RowEntry& rowEntryOf(gpointer item) { return *TML_TABLE_ITEM(item)->entry; }

const std::vector<RowEntry>& rowEntries(GListModel* rows) { return *TML_TABLE_ROWS(rows)->entries; }

void followTable(GListModel* rows, ui::TableView& table, const std::vector<ui::TableViewRowsChange>& changes) {
  auto* self = TML_TABLE_ROWS(rows);
  // Where each entry went through the changes: a batch moves rows and sections by its plan; a reload
  // keeps what still has its place, so that a list that grew or shrank changes only at its end. A
  // reloaded row or section keeps its places too: GTK keeps the row widgets, which take the new
  // cells, and what it shows stays where it is (a row GTK lost would move its scroll anchor).
  std::vector<ui::TableViewBatchPlan> plans;
  std::vector<bool> reloads;
  for (const auto& change : changes) {
    reloads.push_back(change.reload);
    if (!change.reload) plans.emplace_back(change.rowsBefore, change.batch, change.rowsAfter);
  }
  std::map<base::IndexPath, std::uint64_t> rowIds;
  std::map<std::size_t, std::uint64_t> headerIds, footerIds;
  for (const auto& slot : *self->slots) {
    const RowEntry& e = slot.entry;
    std::optional<base::IndexPath> path = base::IndexPath{e.section, e.row};
    std::optional<std::size_t> section = e.section;
    std::size_t plan = 0;
    for (bool reload : reloads) {
      if (reload) continue;
      if (path) path = plans[plan].placeAfter(*path);
      if (section) section = plans[plan].newSection(*section);
      ++plan;
    }
    if (e.kind == RowKind::Row && path) rowIds.emplace(*path, e.id);
    if (e.kind == RowKind::Header && section) headerIds.emplace(*section, e.id);
    if (e.kind == RowKind::Footer && section) footerIds.emplace(*section, e.id);
  }
  std::vector<RowEntry> wanted = flatten(table);
  for (auto& entry : wanted) {
    auto& ids = entry.kind == RowKind::Header ? headerIds : footerIds;
    if (entry.kind == RowKind::Row) {
      auto found = rowIds.find({entry.section, entry.row});
      entry.id = found != rowIds.end() ? found->second : 0;
    } else if (auto found = ids.find(entry.section); found != ids.end()) {
      entry.id = found->second;
    }
    if (!entry.id) entry.id = self->nextId++;
  }
  edit(self, wanted);
}

}  // namespace gtk
