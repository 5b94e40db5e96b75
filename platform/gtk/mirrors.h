#pragma once
// Every kind of mirror, each implemented beside its kin; `makeMirror` (mirror_factory.cpp) chooses
// among them.
#include <memory>
#include <vector>

#include "platform/gtk/drawing.h"
#include "platform/gtk/mirror.h"

namespace web {
class WebView;
}

namespace gtk {

class CellEditingControls;
class FileChooser;
class SplitLeaflet;
class TabStack;
class TableList;

// A frame container wired as a view: GTK picks it where the model's hit test finds the view.
GtkWidget* makeViewContainer(const std::shared_ptr<ui::View>& view);

// --- views with subviews (container_mirrors.cpp)

// A plain view: a frame container with its subviews' widgets inside.
class ContainerMirror : public Mirror {
 public:
  explicit ContainerMirror(const std::shared_ptr<ui::View>& view);
  GtkWidget* container() const override { return widget(); }
};

// A window's content: what lands on it goes to the model's window as touches.
class WindowMirror : public ContainerMirror {
 public:
  WindowMirror(const std::shared_ptr<ui::View>& window, Tree& tree);
  // A popover under a later presentation hides while that shows: GTK draws popovers above the
  // window's content whatever its order.
  void subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets) override;

 private:
  Tree& tree_;
};

// A plain scroll view: the wheel and touchpad move its offset.
class ScrollMirror : public ContainerMirror {
 public:
  explicit ScrollMirror(const std::shared_ptr<ui::View>& scrollView);
};

// A table's cell: its selection, accessory and separator drawn under its subviews, its editing
// controls above them.
class CellMirror : public ContainerMirror {
 public:
  explicit CellMirror(const std::shared_ptr<ui::View>& cell);
  ~CellMirror() override;
  // The editing controls follow the cell's size too.
  void refresh(const ui::View& view, const Changes& changes) override;
  void update(const ui::View& view) override;
  void subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets) override;

 private:
  Textures textures_;
  std::unique_ptr<CellEditingControls> editing_;
};

// A web page: the web engine's own widget, drawn moved while the page is pulled past its edge.
class WebPageMirror : public Mirror {
 public:
  explicit WebPageMirror(web::WebView& page);
  ~WebPageMirror() override;
  void placeIn(GtkWidget* container, const ui::View& view, ui::Point origin) override;
  const ui::View* movedByBoundsOf() const override { return scrollView_; }
  // The page's top lies below a bar of this height drawn over it (its find bar): the widget starts
  // below the bar, so that nothing of the page hides under it.
  void setTopInset(const ui::View& view, double inset);

 private:
  const ui::View* scrollView_;
  GtkEventController* focus_;  // the widget's, which outlives the mirror
  double topInset_ = 0;
  GtkWidget* container_ = nullptr;  // where it was placed last, and at which origin
  ui::Point origin_;
};

// --- controls (controls.cpp, text_input.cpp)

class LabelMirror : public Mirror {
 public:
  LabelMirror();
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
};

// A button shows its title and image itself: its own subviews are not mirrored.
class ButtonMirror : public Mirror {
 public:
  explicit ButtonMirror(const std::shared_ptr<ui::View>& button);
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
  void subviewChanged(const ui::View& view) override { refresh(view, Changes::all()); }

 private:
  GtkWidget* image_;
  GtkWidget* label_;
  Textures textures_;
};

class SwitchMirror : public Mirror {
 public:
  explicit SwitchMirror(const std::shared_ptr<ui::View>& control);
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
};

// A linked row of toggle buttons at the model's segment frames.
class SegmentsMirror : public Mirror {
 public:
  explicit SegmentsMirror(const std::shared_ptr<ui::View>& control);
  void update(const ui::View& view) override;
  // The segments' buttons, in order.
  const std::vector<GtkWidget*>& parts() const { return parts_; }

 protected:
  bool followsGeometry() const override { return true; }

 private:
  std::vector<GtkWidget*> parts_;
  Textures textures_;
};

class SpinnerMirror : public Mirror {
 public:
  SpinnerMirror();
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
};

// Drawn from the model: image views (animating ones frame by frame), sliders, progress bars.
class DrawnMirror : public Mirror {
 public:
  explicit DrawnMirror(const std::shared_ptr<ui::View>& view);
  ~DrawnMirror() override;
  GtkWidget* container() const override { return widget(); }
  void update(const ui::View& view) override;

 protected:
  bool followsGeometry() const override { return true; }

 private:
  void followAnimation(const ui::View& view);
  Textures textures_;
  guint tick_ = 0;
};

class TextFieldMirror : public Mirror {
 public:
  explicit TextFieldMirror(const std::shared_ptr<ui::View>& field);
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
};

// A GtkTextView in a scrolled window.
class TextViewMirror : public Mirror {
 public:
  explicit TextViewMirror(const std::shared_ptr<ui::View>& textView);
  GtkWidget* keyboardTarget() const override { return text_; }
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;

 private:
  GtkWidget* text_;
};

// --- presentations (presentations.cpp, document_picker.cpp)

// A presentation container holding a popover: a GtkPopover at the anchor, the popover's view inside.
class PopoverMirror : public Mirror {
 public:
  explicit PopoverMirror(const std::shared_ptr<ui::View>& container);
  ~PopoverMirror() override;
  GtkWidget* container() const override { return content_; }
  void refresh(const ui::View& view, const Changes& changes) override;
  void subviewChanged(const ui::View& view) override { point(view); }
  void placeSubview(const ui::View& child, Mirror& mirror) override;
  void placeIn(GtkWidget* container, const ui::View& view, ui::Point origin) override;
  void describe(WidgetState& state) const override;
  // Hidden while a presentation over it shows, without telling the model; back when it has gone.
  void setCovered(const ui::View& container, bool covered);

 private:
  // Points it at the anchor with the model's arrow, sizes it to the popover's view, and shows it
  // while the model presents it, nothing covers it and no close waits for an answer.
  void point(const ui::View& container);
  void closedByUser();
  void popUpAgain();
  std::weak_ptr<ui::View> container_;
  GtkWidget* content_;
  bool covered_ = false;
  // A close waits for the model's answer; the answer, on a later turn, finds it only while the mirror lives.
  std::shared_ptr<bool> closeWaits_ = std::make_shared<bool>(false);
};

// An alert's view: an invisible stand-in in the window, and over the GTK window the dialog.
class AlertMirror : public Mirror {
 public:
  AlertMirror(const std::shared_ptr<ui::View>& alertView, GtkWindow* parent);
  ~AlertMirror() override;
  void refresh(const ui::View& view, const Changes& changes) override;
  void update(const ui::View& view) override;
  GtkWidget* dialog() const { return dialog_; }

 protected:
  bool showsView() const override { return false; }

 private:
  GtkWidget* dialog_;
};

// A presented document picker's container: an invisible stand-in, the desktop's file chooser over the window.
class DocumentPickerMirror : public Mirror {
 public:
  DocumentPickerMirror(const std::shared_ptr<ui::View>& container, GtkWindow* parent);
  ~DocumentPickerMirror() override;
  FileChooser& chooser() const { return *chooser_; }

 protected:
  bool showsView() const override { return false; }

 private:
  std::unique_ptr<FileChooser> chooser_;
};

// --- controllers' views (container_mirrors.cpp, split_leaflet.cpp, tab_stack.cpp)

// A controller's view whose subviews go into places of its own (a leaflet's pages, a stack's), which
// follow the controller: its changes place the subviews again.
class ControllerViewMirror : public Mirror {
 public:
  GtkWidget* container() const override { return widget(); }
  void refresh(const ui::View& view, const Changes& changes) override;
  void placeSubview(const ui::View& child, Mirror& mirror) override;
  // Each of its places holds its own subviews: no order among them.
  void subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>&) override { follow(view); }

 protected:
  ControllerViewMirror(GtkWidget* widget, Tree& tree) : Mirror(widget), tree_(tree) {}
  // Where a subview goes, and where that place's top-left corner lies in the view.
  virtual GtkWidget* placeFor(const ui::View& child, ui::Point& origin) const = 0;
  // Brings the places to the controller.
  virtual void followController() = 0;

 private:
  void follow(const ui::View& view);
  Tree& tree_;
};

// A split view's view: an AdwLeaflet whose pages hold the columns.
class SplitMirror : public ControllerViewMirror {
 public:
  SplitMirror(const std::shared_ptr<ui::View>& view, Tree& tree);
  ~SplitMirror() override;
  void describe(WidgetState& state) const override;

 protected:
  GtkWidget* placeFor(const ui::View& child, ui::Point& origin) const override;
  void followController() override;

 private:
  SplitMirror(std::unique_ptr<SplitLeaflet> leaflet, Tree& tree);
  std::unique_ptr<SplitLeaflet> leaflet_;
};

// A tab bar controller's view: a GtkStack of its screens.
class TabsMirror : public ControllerViewMirror {
 public:
  TabsMirror(const std::shared_ptr<ui::View>& view, Tree& tree);
  ~TabsMirror() override;
  void describe(WidgetState& state) const override;
  // The mirror of the controller's tab bar: the stack's switcher.
  std::unique_ptr<Mirror> tabBarMirror() const;

 protected:
  GtkWidget* placeFor(const ui::View& child, ui::Point& origin) const override;
  void followController() override;

 private:
  TabsMirror(std::shared_ptr<TabStack> stack, Tree& tree);
  std::shared_ptr<TabStack> stack_;
};

// A tab bar controller's tab bar: the switcher of the controller's stack, placed at the bar's frame.
class TabSwitcherMirror : public Mirror {
 public:
  explicit TabSwitcherMirror(std::shared_ptr<TabStack> stack);
  void update(const ui::View& view) override;

 private:
  std::shared_ptr<TabStack> stack_;
};

// --- tables (table_mirror.cpp)

// A table: a GtkListView in a scrolled window; the cells' widgets go into its rows, and its other
// subviews (a placeholder over an empty list) above the list, where the model has them.
class TableMirror : public Mirror {
 public:
  TableMirror(const std::shared_ptr<ui::View>& table, Tree& tree);
  ~TableMirror() override;
  bool mirrorsSubviews() const override { return true; }
  void refresh(const ui::View& view, const Changes& changes) override;
  void update(const ui::View& view) override;
  std::string style(const ui::View& view) const override;
  void placeSubview(const ui::View& child, Mirror& mirror) override;
  void subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>& widgets) override;
  bool keepsLeavingSubview(const ui::View& child) const override;
  void describe(WidgetState& state) const override;
  TableList& list() const { return *list_; }

 private:
  TableMirror(std::unique_ptr<TableList> list, const std::shared_ptr<ui::View>& table, Tree& tree);
  // Puts the subviews that are not cells over the list, in the model's order.
  void placeOthers(const ui::View& table);
  std::unique_ptr<TableList> list_;
  Tree& tree_;
};

}  // namespace gtk
