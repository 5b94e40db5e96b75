#include "platform/gtk/mirror.h"

#include "platform/gtk/document_picker.h"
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

Kind kindOf(const ui::View& view) {
  if (dynamic_cast<const ui::Window*>(&view)) return Kind::Window;
  if (auto* page = dynamic_cast<const web::WebView*>(&view)) {
    if (dynamic_cast<WebKitEngine*>(&const_cast<web::WebView*>(page)->engine())) return Kind::WebPage;
  }
  if (dynamic_cast<const ui::Label*>(&view)) return Kind::Label;
  if (dynamic_cast<const ui::Button*>(&view)) return Kind::Button;
  if (dynamic_cast<const ui::Switch*>(&view)) return Kind::Switch;
  if (dynamic_cast<const ui::SegmentedControl*>(&view)) return Kind::Segments;
  if (dynamic_cast<const ui::TextField*>(&view)) return Kind::TextField;
  if (dynamic_cast<const ui::TextView*>(&view)) return Kind::TextView;
  if (dynamic_cast<const ui::ActivityIndicator*>(&view)) return Kind::Spinner;
  if (dynamic_cast<const ui::ImageView*>(&view) || dynamic_cast<const ui::Slider*>(&view) ||
      dynamic_cast<const ui::ProgressView*>(&view)) {
    return Kind::Drawn;
  }
  if (dynamic_cast<const ui::TableView*>(&view)) return Kind::Table;
  if (auto split = std::dynamic_pointer_cast<ui::SplitViewController>(view.viewController());
      split && split->viewIfLoaded().get() == &view) {
    return Kind::SplitView;
  }
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(view.viewController());
      tabs && tabs->viewIfLoaded().get() == &view) {
    return Kind::Tabs;
  }
  if (auto superview = view.superview(); dynamic_cast<const ui::TabBar*>(&view) && superview &&
                                         std::dynamic_pointer_cast<ui::TabBarController>(superview->viewController())) {
    return Kind::TabSwitcher;
  }
  if (isPopoverContainer(view)) return Kind::PopoverHost;
  if (documentPickerIn(view)) return Kind::DocumentPicker;
  if (isAlertView(view)) return Kind::AlertHost;
  return Kind::Plain;
}

namespace {
bool gReconciling = false;
}

bool isReconciling() { return gReconciling; }

ReconcileScope::ReconcileScope() : outer_(gReconciling) { gReconciling = true; }
ReconcileScope::~ReconcileScope() { gReconciling = outer_; }

gpointer holdView(const std::shared_ptr<ui::View>& view) { return new std::weak_ptr<ui::View>(view); }

std::shared_ptr<ui::View> heldView(gpointer data) { return static_cast<std::weak_ptr<ui::View>*>(data)->lock(); }

void releaseHeldView(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<ui::View>*>(data); }

void connectToView(gpointer instance, const char* signal, const std::shared_ptr<ui::View>& view,
                   std::function<void(ui::View&)> handler) {
  struct Held {
    std::weak_ptr<ui::View> view;
    std::function<void(ui::View&)> handler;
  };
  g_signal_connect_data(
      instance, signal, asCallback(+[](gpointer, gpointer data) {
        auto* held = static_cast<Held*>(data);
        if (isReconciling()) return;
        if (auto view = held->view.lock()) held->handler(*view);
      }),
      new Held{view, std::move(handler)}, +[](gpointer data, GClosure*) { delete static_cast<Held*>(data); },
      GConnectFlags(0));
}

}  // namespace gtk
