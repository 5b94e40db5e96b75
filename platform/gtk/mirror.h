#pragma once
// What the presenter keeps for each mirrored view, and the kinds of widget a view is shown by. Each
// kind's widget is made, brought up to date from the model and wired for input by the functions of
// its own file (controls, text input, presentations); the presenter only walks the changes.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/drawing.h"
#include "platform/ui/view.h"

namespace gtk {

enum class Kind {
  Plain,        // a frame container; its subviews are mirrored inside it
  Window,       // a window's content, placed in its scene's GTK window
  Label,        // GtkLabel with the attributed text as Pango attributes
  Button,       // GtkButton showing the button's title and image (its own subviews are not mirrored)
  Switch,       // GtkSwitch
  Segments,     // a linked row of toggle buttons at the model's segment frames
  TextField,    // GtkEntry
  TextView,     // GtkTextView in a scrolled window
  Spinner,      // GtkSpinner
  Drawn,        // drawn from the model: image views, sliders, progress bars
  WebPage,      // the web engine's own widget
  PopoverHost,  // a presentation container holding a popover: a GtkPopover at the anchor
  AlertHost,    // an alert's view: shown as an AdwMessageDialog instead
  DocumentPicker,  // a presented document picker's container: the desktop's file chooser instead
  Table,        // a GtkListView in a scrolled window; the cells go into its rows (table_list.h)
  SplitView,    // a split view's container: an AdwLeaflet whose pages hold the columns (split_leaflet.h)
  Tabs,         // a tab bar controller's container: a GtkStack of its screens (tab_stack.h)
  TabSwitcher,  // the tab bar of a tab bar controller: the GtkStackSwitcher of its stack
};

Kind kindOf(const ui::View& view);

class SplitLeaflet;
class TabStack;
class FileChooser;
class TableList;

struct Node {
  std::weak_ptr<ui::View> view;
  Kind kind = Kind::Plain;
  GtkWidget* widget = nullptr;     // holds a reference unless borrowed
  GtkWidget* container = nullptr;  // where the subviews go; none when they are not mirrored
  GtkWidget* focusable = nullptr;  // the widget that takes the keyboard (a text view's GtkTextView)
  const ui::View* parent = nullptr;
  std::vector<const ui::View*> children;
  bool borrowed = false;  // a web engine's widget, owned by its engine
  GtkCssProvider* css = nullptr;
  std::string appliedStyle;
  std::vector<GtkWidget*> parts;  // a segmented control's buttons
  GtkWidget* dialog = nullptr;    // an alert's dialog (a reference of ours)
  Textures textures;              // what a drawn view shows
  guint tick = 0;                 // an animating image view's frame callback
  std::shared_ptr<TableList> table;              // a table's list
  std::shared_ptr<SplitLeaflet> split;           // a split view's leaflet
  std::shared_ptr<TabStack> tabs;                // a tab bar controller's stack
  std::vector<const ui::View*> resting;  // a table's cells in its reuse pool, their widgets kept
  std::shared_ptr<FileChooser> chooser;  // a document picker's
};

// Set while the presenter writes the model's values into widgets: the signals those writes raise
// are not the user's input and must not go back into the model.
bool isReconciling();
class ReconcileScope {
 public:
  ReconcileScope();
  ~ReconcileScope();
  ReconcileScope(const ReconcileScope&) = delete;
  ReconcileScope& operator=(const ReconcileScope&) = delete;

 private:
  bool outer_;
};

// A lambda without captures as a signal handler (G_CALLBACK would split its commas).
template <class R, class... Args>
GCallback asCallback(R (*function)(Args...)) {
  return reinterpret_cast<GCallback>(function);
}

// Connects a signal without arguments of its own to `handler`, which runs with the view when the
// signal fires outside a reconciliation and the view still lives. The connection ends with the widget.
void connectToView(gpointer instance, const char* signal, const std::shared_ptr<ui::View>& view,
                   std::function<void(ui::View&)> handler);
// For signals with arguments: the view held weakly as a signal's user data, freed with the connection.
gpointer holdView(const std::shared_ptr<ui::View>& view);
std::shared_ptr<ui::View> heldView(gpointer data);
void releaseHeldView(gpointer data, GClosure*);

}  // namespace gtk
