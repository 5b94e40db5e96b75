/*
 * Builds the upload screen for a file server manager. The constructor sets the title and disables
 * the idle timer, and init subscribes the controller to the HTTP connection's upload
 * notifications. Those notifications drive the navigation bar: progress swaps Done for a progress
 * bar in the title. An upload that ends puts the title and Done back and lets the device idle
 * again, as the destructor also does.
 */
#include "filelib/wpjfm_add_file_controller.h"

#include "filelib/wpjfm_http_notifications.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/string_format.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_view.h"
#include "toolkit/model/dealloc_removal_observers.h"

namespace {

// The width of the progress bar standing in for the title.
constexpr double kProgressWidth = 200;

void setIdleTimerDisabled(bool disabled) { ui::Application::sharedApplication()->setIdleTimerDisabled(disabled); }

}  // namespace

std::shared_ptr<WPJFMAddFileController> WPJFMAddFileController::init(std::shared_ptr<WPJFMFileServerManager> manager) {
  // When no manager is given, the shared one is used. Observers are added only after make_shared,
  // once the controller has a shared owner that sharedAs can hand out.
  auto controller = std::make_shared<WPJFMAddFileController>(manager ? std::move(manager) : WPJFMFileServerManager::sharedManager());
  controller->observeUploads();
  return controller;
}

WPJFMAddFileController::WPJFMAddFileController(std::shared_ptr<WPJFMFileServerManager> manager)
    : TableViewController(ui::TableViewStyle::Grouped), manager_(std::move(manager)) {
  setTitle(WPJFMLocalizedString("Add from Browser"));
  setIdleTimerDisabled(true);
}

WPJFMAddFileController::~WPJFMAddFileController() { setIdleTimerDisabled(false); }

void WPJFMAddFileController::observeUploads() {
  // The closures hold a weak pointer because observers_ lives inside the controller, so a strong
  // capture would keep the controller alive through its own observers.
  std::weak_ptr<WPJFMAddFileController> weakSelf = sharedAs<WPJFMAddFileController>();
  addDeallocRemovalObserverForName(observers_, kWPJFMHTTPConnectionFileUploadProgressNotification,
                                   [weakSelf](const base::Notification& notification) {
                                     auto self = weakSelf.lock();
                                     // The payload is read as a shared double; a progress
                                     // notification without a payload is ignored.
                                     if (self && notification.payload)
                                       self->uploadDidProgress(*std::static_pointer_cast<double>(notification.payload));
                                   });
  // An upload that ended, finished or not, gives the screen back.
  for (const char* ended : {kWPJFMHTTPConnectionFileDidFinishUploadNotification, kWPJFMHTTPConnectionFileDidFailUploadNotification})
    addDeallocRemovalObserverForName(observers_, ended, [weakSelf](const base::Notification&) {
      if (auto self = weakSelf.lock()) self->uploadDidEnd();
    });
}

void WPJFMAddFileController::viewDidLoad() {
  navigationItem()->setTitle(title());
  // Done targets this controller's stopServer. The item is also kept in rightBarButtonItem_ so
  // that uploadDidEnd can put it back after an upload hid it.
  rightBarButtonItem_ = ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::TargetAction::member(sharedAs<WPJFMAddFileController>(), &WPJFMAddFileController::stopServer));
  navigationItem()->setRightBarButtonItem(rightBarButtonItem_);
}

std::string WPJFMAddFileController::instrutions() {
  // No address from the manager means the screen explains the iTunes route instead of showing a
  // URL.
  std::optional<std::string> address = manager_->deviceIP();
  if (!address)
    return WPJFMLocalizedString(
        "Wi-Fi is not available\nLocal Wi-Fi network required to transfer files via desktop web browsers.\nYou can "
        "transfer files via iTunes File Sharing.");
  return base::stringWithFormat(
      WPJFMLocalizedString(
          "\nhttp://%@\n\nPoint your desktop web browser such as Safari, Chrome, Firefox, Opera or Internet Explorer to "
          "above address to transfter documents over Wi-Fi.\n\nYour desktop computer and your %@ must be connected to "
          "the acess point or wireless LAN router of the same network."),
      // A desktop has no model name of its own: it is a computer.
      {*address, WPJFMLocalizedString("computer")});
}

void WPJFMAddFileController::stopServer(const std::shared_ptr<ui::ModelObject>&) {
  manager_->stopServer();
  dismiss(true);
}

void WPJFMAddFileController::uploadDidProgress(double fraction) {
  const auto& item = navigationItem();
  // Done is hidden while an upload runs, so the server cannot be stopped from this screen
  // mid-upload.
  item->setRightBarButtonItem(nullptr);
  // The bar is made once, on the first progress report, and reused by later reports. Its width is
  // kProgressWidth and its height is the bar style's.
  if (!item->titleView()) {
    auto bar = ui::ProgressView::initWithProgressViewStyle(ui::ProgressViewStyle::Bar);
    bar->setFrame(ui::Rect::make(0, 0, kProgressWidth, ui::ProgressView::kBarHeight));
    item->setTitleView(bar);
  }
  // If some other view holds the title slot, the cast gives none and the progress is dropped.
  // Otherwise it animates, e.g. 0.25 then 0.5 moves the bar from a quarter to half.
  if (auto bar = std::dynamic_pointer_cast<ui::ProgressView>(item->titleView())) bar->setProgress(fraction, true);
}

void WPJFMAddFileController::uploadDidEnd() {
  const auto& item = navigationItem();
  item->setTitle(title());
  item->setTitleView(nullptr);
  item->setRightBarButtonItem(rightBarButtonItem_);
  // Only the constructor disables the idle timer, so after the first upload ends, later uploads
  // leave idling allowed.
  setIdleTimerDisabled(false);
}
