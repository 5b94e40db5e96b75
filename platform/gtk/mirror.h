#pragma once
// How the presenter mirrors one view: a `Mirror` of the view's kind (made by `makeMirror`, the one
// place that chooses kinds) owns the view's widget and brings it to the model; the presenter keeps a
// `Node` per mirrored view (where it hangs in the tree) and walks the changes. A new kind of widget is
// a class in mirrors.h, implemented beside its kin, and a line in the factory.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gtk/tree.h"
#include "platform/gtk/widget_state.h"
#include "platform/ui/view.h"

namespace gtk {

// Which properties of a view, or of its controller, changed in a turn; every one for a view mirrored anew.
class Changes {
 public:
  static Changes all() { return Changes(nullptr, false); }
  static Changes ofView(const std::set<std::string>& properties) { return Changes(&properties, false); }
  // The view's controller changed, or what it shows of its own (an alert's actions, a tab's item).
  static Changes ofController() { return Changes(nullptr, true); }

  bool has(const char* property) const { return !properties_ || properties_->count(property) != 0; }
  // Only where the view lies or what it holds moved: its frame, bounds, transform or subviews.
  bool onlyGeometry() const;
  bool ofItsController() const { return controller_; }
  // The view was mirrored anew.
  bool isNew() const { return !properties_ && !controller_; }

 private:
  Changes(const std::set<std::string>* properties, bool controller) : properties_(properties), controller_(controller) {}
  const std::set<std::string>* properties_;
  bool controller_;
};

class Mirror;

// A mirrored view in the presenter's tree.
struct Node {
  std::weak_ptr<ui::View> view;
  const ui::View* parent = nullptr;  // none for a window
  std::vector<const ui::View*> children;  // its mirrored subviews (and a table's cells in its reuse pool)
  std::unique_ptr<Mirror> mirror;
};

// The widget of one view and what keeps it like the view.
class Mirror {
 public:
  virtual ~Mirror();
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  // The widget that stands for the view in its superview's widget. The mirror holds a reference.
  GtkWidget* widget() const { return widget_; }
  // Where the widgets of the view's subviews go; none where they do not go into one of ours.
  virtual GtkWidget* container() const { return nullptr; }
  // Whether the view's subviews are mirrored (a table's cells are, into its rows; a button's are not).
  virtual bool mirrorsSubviews() const { return container() != nullptr; }
  // The widget that takes the keyboard while the view is the first responder.
  virtual GtkWidget* keyboardTarget() const { return widget_; }

  // --- refreshing

  // Brings the widget to the model after the changes: by default its box (shown, alpha, clipping,
  // input and CSS) and what it shows of the model, unless only the geometry changed.
  virtual void refresh(const ui::View& view, const Changes& changes);
  // What the widget shows of the model beyond its box. A control's measurement calls it alone.
  virtual void update(const ui::View&) {}
  // The CSS of the widget's own style provider for the view (style.h).
  virtual std::string style(const ui::View& view) const;
  // Loads the CSS into the widget's own provider, unless it is the one loaded.
  void applyStyle(const std::string& css);
  // A subview changed (a mirrored one, or one the widget shows itself: a button's title label).
  virtual void subviewChanged(const ui::View&) {}

  // --- placing

  // Puts a mirrored subview's widget where the model has it.
  virtual void placeSubview(const ui::View& child, Mirror& mirror);
  // The mirrored subviews changed; their widgets, in the model's order (the stacking order).
  virtual void subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets);
  // Whether a subview that left stays mirrored, for when it comes back (a table's cell in the reuse pool).
  virtual bool keepsLeavingSubview(const ui::View&) const { return false; }
  // Puts the widget into `container` for the view, whose superview's coordinates start at `origin` there.
  virtual void placeIn(GtkWidget* container, const ui::View& view, ui::Point origin);
  // A view other than its subviews whose change of bounds moves the widget (a page's scroll view).
  virtual const ui::View* movedByBoundsOf() const { return nullptr; }

  // --- tests

  // Adds what this kind shows of its own to a description of its widget.
  virtual void describe(WidgetState&) const {}

 protected:
  // Takes the mirror's reference to the widget: a floating one is sunk, another is added to.
  explicit Mirror(GtkWidget* widget);
  // The view's own box: hidden, alpha, clipping, whether it takes pointer input, and its CSS.
  void showBox(const ui::View& view);
  // False for a stand-in of a view that a dialog of the desktop's shows: it shows nothing itself.
  virtual bool showsView() const { return true; }
  // Whether what the widget shows follows the view's geometry (drawn from its frame).
  virtual bool followsGeometry() const { return false; }
  // The widget the CSS applies to, when another than the mirror's widget.
  void setStyledWidget(GtkWidget* widget) { styled_ = widget; }

 private:
  GtkWidget* widget_;
  GtkWidget* styled_;
  GtkCssProvider* css_ = nullptr;
  std::string appliedStyle_;
};

// The mirror of a view's kind. `parent` is the mirror of the superview's node (none for a window).
std::unique_ptr<Mirror> makeMirror(const std::shared_ptr<ui::View>& view, Mirror* parent, Tree& tree);
// The mirror of a control that needs nothing of the tree (labels, buttons, switches, segments,
// text, spinners, drawn views); none for another view.
std::unique_ptr<Mirror> makeControlMirror(const std::shared_ptr<ui::View>& view);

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

// Runs `task` with the widget on a later turn, unless the widget is gone by then.
void postToWidget(GtkWidget* widget, std::function<void(GtkWidget*)> task);

}  // namespace gtk
