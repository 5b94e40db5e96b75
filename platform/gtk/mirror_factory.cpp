// The one place that chooses how a view is shown: by its class, and for a controller's view by
// its controller.
#include "platform/gtk/document_picker.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/presentations.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/split_view_controller.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace gtk {

namespace {

// Whether the view is the view of a controller of the type.
template <class Controller>
bool isViewOf(const ui::View& view) {
  // The cast gives null when the view has no controller or one of another type; the identity test
  // then takes only the view the controller has loaded as its own.
  auto controller = std::dynamic_pointer_cast<Controller>(view.viewController());
  return controller && controller->viewIfLoaded().get() == &view;
}

}  // namespace

// The first class that matches wins, so the order of the tests decides the kind. Null means none
// of these, and `makeMirror` goes on testing.
std::unique_ptr<Mirror> makeControlMirror(const std::shared_ptr<ui::View>& view) {
  ui::View* v = view.get();
  if (dynamic_cast<ui::Label*>(v)) return std::make_unique<LabelMirror>();
  if (dynamic_cast<ui::Button*>(v)) return std::make_unique<ButtonMirror>(view);
  if (dynamic_cast<ui::Switch*>(v)) return std::make_unique<SwitchMirror>(view);
  if (dynamic_cast<ui::SegmentedControl*>(v)) return std::make_unique<SegmentsMirror>(view);
  if (dynamic_cast<ui::TextField*>(v)) return std::make_unique<TextFieldMirror>(view);
  if (dynamic_cast<ui::TextView*>(v)) return std::make_unique<TextViewMirror>(view);
  if (dynamic_cast<ui::ActivityIndicator*>(v)) return std::make_unique<SpinnerMirror>();
  // Image views, sliders and progress views all get the one drawn kind.
  if (dynamic_cast<ui::ImageView*>(v) || dynamic_cast<ui::Slider*>(v) || dynamic_cast<ui::ProgressView*>(v))
    return std::make_unique<DrawnMirror>(view);
  return nullptr;
}

// The tests run in order of precedence, and the first match decides the kind.
std::unique_ptr<Mirror> makeMirror(const std::shared_ptr<ui::View>& view, Mirror* parent, Tree& tree) {
  if (dynamic_cast<ui::Window*>(view.get())) return std::make_unique<WindowMirror>(view, tree);
  // A web view gets its engine's own widget only when that engine is the WebKit one; under another
  // engine it falls through to the later tests.
  if (auto* page = dynamic_cast<web::WebView*>(view.get()); page && dynamic_cast<WebKitEngine*>(&page->engine()))
    return std::make_unique<WebPageMirror>(*page);
  // Controls are tested before the controllers' views, so a control that is a controller's view
  // still gets a control mirror.
  if (auto control = makeControlMirror(view)) return control;
  if (dynamic_cast<ui::TableView*>(view.get())) return std::make_unique<TableMirror>(view, tree);
  if (isViewOf<ui::SplitViewController>(*view)) return std::make_unique<SplitMirror>(view, tree);
  if (isViewOf<ui::TabBarController>(*view)) return std::make_unique<TabsMirror>(view, tree);
  // A tab bar becomes the switcher of the stack only when its superview's mirror is a tabs mirror;
  // anywhere else it falls through to the later tests.
  if (auto* tabs = dynamic_cast<TabsMirror*>(parent); tabs && dynamic_cast<ui::TabBar*>(view.get()))
    return tabs->tabBarMirror();
  if (isPopoverContainer(*view)) return std::make_unique<PopoverMirror>(view);
  // Pickers and alerts get the GTK window their dialogs show over, looked up in the tree.
  if (documentPickerIn(*view)) return std::make_unique<DocumentPickerMirror>(view, tree.gtkWindowOf(*view));
  if (isAlertView(*view)) return std::make_unique<AlertMirror>(view, tree.gtkWindowOf(*view));
  if (dynamic_cast<ui::TableViewCell*>(view.get())) return std::make_unique<CellMirror>(view);
  // Tables and cells are tested before this, so neither gets a plain scroll mirror.
  if (dynamic_cast<ui::ScrollView*>(view.get())) return std::make_unique<ScrollMirror>(view);
  // Any view that matches none of the tests becomes a plain frame container.
  return std::make_unique<ContainerMirror>(view);
}

}  // namespace gtk
