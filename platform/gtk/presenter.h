#pragma once
// Mirrors the interface model into GTK 4 and libadwaita: one GTK window per scene (a window of no
// scene gets one of its own), the scene's model windows stacked in it by level with the dimming
// overlay of the screen's brightness on top, a widget per view at the model's frame (made and kept
// by a mirror of the view's kind, mirror.h), and the presentations as popovers and dialogs. It
// learns of every change from the model's change notice and reconciles once per run-loop turn,
// never by walking the model; input on its widgets goes back into the model as the model's own
// input (taps, touches, typing, focus, window size and activity, a closed window's scene
// disconnecting). It keeps no state the model does not have.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gtk/tree.h"
#include "platform/gtk/widget_state.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/find_interaction.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;

namespace gtk {

class ClipboardMirror;
class DesktopServices;
class EditMenuPopover;
class FindBar;
class Mirror;

class Presenter : public ui::ChangeObserver, public std::enable_shared_from_this<Presenter>, private Tree {
 public:
  // Makes the presenter and installs it as the change notice's observer (one per process). Its GTK
  // windows belong to the application; every model window already shown is mirrored at once, the
  // others as they are shown.
  static std::shared_ptr<Presenter> install(GtkApplication* application);
  ~Presenter() override;

  void modelDidChange(const std::vector<ui::Change>& changes) override;

  // Raises the GTK window of the model window and gives it the keyboard (the desktop asked for the
  // program to come forward).
  void bringForward(const ui::Window& window);

  // --- what the GTK side shows, for tests (presenter_inspection.cpp)

  using WidgetState = ::gtk::WidgetState;
  std::optional<WidgetState> widgetState(const ui::View& view) const;
  // The texts under the view that GTK draws in less room than they need: ellipsized although the
  // model gave them room, or reaching outside the frame of the view that shows them; each with why.
  std::vector<std::string> clippedTexts(const ui::View& view) const;
  // What shows a presented controller: its popover (a share request's: its buttons' titles as
  // items), or an alert's dialog.
  std::optional<WidgetState> presentationState(const ui::ViewController& presented) const;
  // The GTK window of the model window, and the dimming overlay over it.
  std::optional<WidgetState> windowState(const ui::Window& window) const;
  std::optional<WidgetState> dimmingState(const ui::Window& window) const;
  bool isInhibitingIdle() const;
  // The file chooser of a presented document picker, while GTK's own dialog shows it.
  struct FileChooserState {
    bool visible = false;  // mapped on the display
    bool modal = false;
    bool transientForWindow = false;  // over the picker's window
    bool selectMultiple = false;
    std::vector<std::string> filters;   // the names, in order
    std::vector<std::string> selected;  // the paths of the files it has selected
  };
  std::optional<FileChooserState> documentPickerState(const ui::DocumentPickerViewController& picker) const;
  // Whether the desktop's print dialog is shown.
  bool isShowingPrintDialog() const;
  // Whether a file chooser of GTK's own is shown.
  bool isShowingFileChooser() const;
  // Writes what the model window's GTK window shows now as a PNG; false when it is not shown.
  bool writeSnapshot(const ui::Window& window, const std::string& path) const;
  // The popover of a presented edit menu: its actions' titles in order, and the rectangle it points
  // at in the window's coordinates as its frame.
  std::optional<WidgetState> editMenuState(const ui::EditMenuInteraction& interaction) const;

  // --- GTK-side input, for tests that do not need the real event path (presenter_inspection.cpp)

  // Activates the view's widget as a click or the keyboard does (a button answers after its pressed
  // look, on a later turn); false when it has no such widget or it is insensitive.
  bool activateWidget(const ui::View& view);
  // Inserts the text at the cursor of a text field or view, as typing does.
  bool insertText(const ui::View& view, const std::string& text);
  // Picks the response of an alert's dialog with the title, as its button does.
  bool respondToAlert(const ui::AlertController& alert, const std::string& title);
  // Selects a file in a presented document picker's chooser, as a click on it does (GTK selects it once
  // it has listed its folder); then answers the chooser as its Open or Cancel button does.
  bool selectInDocumentPicker(const ui::DocumentPickerViewController& picker, const std::string& path);
  bool respondToDocumentPicker(const ui::DocumentPickerViewController& picker, bool open);
  // Picks the action with the title in a shown edit menu, as its button does.
  bool pickEditMenuItem(const ui::EditMenuInteraction& interaction, const std::string& title);
  // Activates an action of a presented controller's popover ("share.copy"), as its button does.
  bool activatePresentationAction(const ui::ViewController& presented, const std::string& action);
  // The find bar of a web view's shown find navigator: its entry's text, whether it is shown and has
  // the keyboard, and where it sits in the window.
  std::optional<WidgetState> findBarState(const ui::FindInteraction& interaction) const;
  // Asks the model window's GTK window to close, as its close button does.
  bool closeWindow(const ui::Window& window);
  // Scrolls a table's GTK list by `dy` points, as the wheel does.
  bool scrollTable(const ui::View& table, double dy);

  // How many widgets the presenter has made for views so far, and GTK's list rows among them.
  std::size_t widgetsMade() const;

  // Where a point of a view lies on the X display, for real input through XTEST: the X window and
  // the point in it. None off X11 or for a view not shown.
  struct NativePoint {
    unsigned long xWindow = 0;
    int x = 0, y = 0;
  };
  std::optional<NativePoint> nativePoint(const ui::View& view, ui::Point point) const;
  // The middle of the button with the title in a presented controller's popover.
  std::optional<NativePoint> presentationItemPoint(const ui::ViewController& presented, const std::string& title) const;

 private:
  struct Host;
  explicit Presenter(GtkApplication* application);

  // The tree, as its mirrors see it.
  const Node* nodeOf(const ui::View& view) const override;
  GtkWindow* gtkWindowOf(const ui::View& view) const override;
  void placeSubviews(const ui::View& view) override;

  // The view's node; none for a view not mirrored (a stale node of a dead view at its address goes).
  Node* liveNodeOf(const std::shared_ptr<ui::View>& view);
  // The mirror of the view's node; none for a view not mirrored.
  Mirror* mirrorOf(const ui::View& view) const;
  void build(const std::shared_ptr<ui::View>& view, const ui::View* parent);
  void forget(const ui::View* view);
  void place(const ui::View& view);
  void update(const std::shared_ptr<ui::View>& view, const std::set<std::string>& properties);
  void controllerChanged(const ui::View& view);
  void syncChildren(const std::shared_ptr<ui::View>& view);
  void syncFocus(const ui::Window& window);
  // Gives the keyboard the host owes to its key window's first responder, once that one's widget shows.
  void giveOwedKeyboard(Host& host);
  // The GtkPopover that shows a presented controller; none when it is not in one.
  GtkWidget* popoverOf(const ui::ViewController& presented) const;
  GtkWidget* documentPickerDialog(const ui::DocumentPickerViewController& picker) const;
  void editMenuChanged(const std::shared_ptr<ui::EditMenuInteraction>& interaction);
  void printRequested(const std::shared_ptr<ui::PrintInteractionController>& print);
  void findChanged(const std::shared_ptr<ui::FindInteraction>& interaction, const std::set<std::string>& properties);
  void placeFindBars();
  // The page shows its top below its find bar (the bar's height), or all of itself again (0).
  void insetBelowFindBar(const ui::View* page, double height);

  // Windows and their hosts.
  void adoptWindow(const std::shared_ptr<ui::Window>& window);
  Host* hostOf(const ui::Window& window) const;
  Host& hostFor(const std::shared_ptr<ui::Window>& window);
  void windowChanged(const std::shared_ptr<ui::Window>& window, const std::set<std::string>& properties);
  void orderWindows(Host& host);
  void showOrHide(Host& host);
  void hostResized(Host& host, ui::Size size);
  void hostActivityChanged(Host& host);
  void closeRequested(Host& host);
  void refreshDimming();
  void dropGoneHosts();
  void destroyHost(Host& host);

  GtkApplication* application_;
  std::unique_ptr<DesktopServices> services_;
  std::unordered_map<const ui::View*, std::unique_ptr<Node>> nodes_;
  std::vector<std::unique_ptr<Host>> hosts_;
  // Views not mirrored whose bounds move a mirrored view's widget (a page's scroll view), and that view.
  std::unordered_map<const ui::View*, const ui::View*> movers_;
  std::size_t widgetsMade_ = 0;
  std::weak_ptr<ui::PrintInteractionController> printing_;  // the request the print dialog answers
  std::unordered_map<const ui::EditMenuInteraction*, std::unique_ptr<EditMenuPopover>> editMenus_;
  std::unique_ptr<ClipboardMirror> clipboard_;
  struct ShownFindBar {
    std::weak_ptr<ui::FindInteraction> interaction;
    std::unique_ptr<FindBar> bar;
    const ui::View* insetPage = nullptr;  // the page moved down under the bar
  };
  std::unordered_map<const ui::FindInteraction*, ShownFindBar> findBars_;
};

}  // namespace gtk
