#pragma once
// What a table's list view lists: the table's sections flattened into one list (each section's header,
// its rows and its footer, the header and footer only where they take room). The list follows the
// table's batches by editing itself in place (rows that stay keep their items, so GtkListView keeps
// their widgets); only a reload replaces it whole.
#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/table_view.h"

namespace gtk {

enum class RowKind { Header, Row, Footer };

struct RowEntry {
  RowKind kind = RowKind::Row;
  std::size_t section = 0, row = 0;
  std::uint64_t id = 0;  // stays with the row (or the section's header or footer) while it lives
};

// A new, empty list of table rows (a GListModel of row items).
GListModel* newTableRows();
// What a row item of the list stands for now.
const RowEntry& rowEntryOf(gpointer item);
// The list's entries in order.
const std::vector<RowEntry>& rowEntries(GListModel* rows);

// Brings the list in step with the table after its changes of rows (oldest first), telling the
// list's watchers of each stretch that changed.
void followTable(GListModel* rows, ui::TableView& table, const std::vector<ui::TableViewRowsChange>& changes);

}  // namespace gtk
