#pragma once
// Mirrors the interface model into GTK 4 widgets: a window per model window, a fixed-position
// container per view, and a GTK counterpart for labels, buttons, image views and hosted web views.
// It learns of every change from the model's change notice and reconciles once per run-loop turn,
// never by polling; user input on its widgets goes back into the model as the model's own input.
//
// This first presenter proves the seam on those classes; the others (bars, lists, popover chrome,
// text input) are mirrored by the presenter the application shell brings.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/change_notice.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

typedef struct _GtkWidget GtkWidget;

namespace gtk {

class Presenter : public ui::ChangeObserver, public std::enable_shared_from_this<Presenter> {
 public:
  // Makes the presenter and installs it as the change notice's observer (one per process).
  static std::shared_ptr<Presenter> install();
  ~Presenter() override;

  // Shows the window and everything in it; it stays mirrored while it lives.
  void presentWindow(const std::shared_ptr<ui::Window>& window);

  // What the widget of a view shows, for tests: none when the view is not mirrored.
  struct WidgetState {
    std::string kind;  // the GTK type name
    std::string text;  // a label's text, a button's label
    bool visible = false;
    ui::Rect frame;    // where its container places it, and the size asked for it
    double opacity = 1;
  };
  std::optional<WidgetState> widgetState(const ui::View& view) const;
  // Activates the view's widget through GTK, as a click or the keyboard does (a button answers after
  // its pressed look, on a later turn); false when it has no such widget or it is insensitive.
  bool activateWidget(const ui::View& view);

  void modelDidChange(const std::vector<ui::Change>& changes) override;

 private:
  struct Node;
  Presenter() = default;
  GtkWidget* build(const std::shared_ptr<ui::View>& view, const ui::View* parent);
  void forget(const ui::View* view);
  void place(const ui::View& view);
  void update(const std::shared_ptr<ui::View>& view, const std::set<std::string>& properties);
  void syncChildren(const std::shared_ptr<ui::View>& view);
  void refreshContent(const ui::View& view);
  void dropDeadWindows();

  std::unordered_map<const ui::View*, std::unique_ptr<Node>> nodes_;
  struct WindowEntry {
    std::weak_ptr<ui::Window> window;
    GtkWidget* gtkWindow;
  };
  std::vector<WindowEntry> windows_;
};

}  // namespace gtk
