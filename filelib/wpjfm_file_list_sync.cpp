// The library screen's side of cloud sync: the toolbar with "Sync Now", a line on the last pass and an
// indicator that turns while passes run, following the data center's activity notifications; and the
// switch that the More menu offers.
#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "filelib/wpjfm_resources.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "toolkit/foundation/date_extensions.h"

namespace {

// One turn of the syncing animation through its frames, in seconds.
constexpr double kSyncingCycleSeconds = 1.5;

// The indicator's pictures are drawn in the toolbar's tint.
std::shared_ptr<ui::Image> indicatorImage(const std::string& name) {
  auto image = ui::Image::imageNamed("WPJFMResources.bundle/" + name);
  // Template rendering makes the picture take the toolbar's tint; a missing resource gives null,
  // which the frame loop in syncActivityDidChange skips.
  return image ? image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

bool syncIsOn() {
  // Both must hold: a configuration without cloud sync hides the toolbar whatever the user's
  // default says.
  return WPJFMConfiguration::sharedConfiguration().supportsCloudSync() && WPJFileManagerDefaults().iCloudSyncEnabled();
}

}  // namespace

// Each call makes new items and a new label with no text, so a line from an earlier pass does not
// carry over; switchCloudSync calls this after saving the default, because syncIsOn reads it.
void WPJFMFileListController::setupSyncToolbar() {
  auto navigation = navigationController();
  if (syncIsOn()) {
    syncNowButtonItem_ = ui::BarButtonItem::initWithTitle(
        WPJFMLocalizedString("Sync Now"), ui::BarButtonItemStyle::Plain,
        ui::TargetAction::member(sharedAs<WPJFMFileListController>(), &WPJFMFileListController::syncNow));
    syncInfoLabel_ = ui::Label::initWithFrame({});
    syncInfoLabel_->setTextAlignment(ui::TextAlignment::Center);
    syncInfoLabel_->setFont(ui::Font::preferredFontForTextStyle(ui::TextStyle::Caption1));
    syncInfoLabel_->setAdjustsFontSizeToFitWidth(true);
    syncInfoLabel_->setNumberOfLines(0);
    syncInfoButtonItem_ = ui::BarButtonItem::initWithCustomView(syncInfoLabel_);
    syncIndicatorImageView_ = ui::ImageView::initWithImage(indicatorImage("synced"));
    syncIndicatorButtonItem_ = ui::BarButtonItem::initWithCustomView(syncIndicatorImageView_);
    // Sync Now sits at the left, the label is centred between two flexible spaces, and the
    // indicator sits at the right.
    syncItems_ = {syncNowButtonItem_, ui::BarButtonItem::flexibleSpaceItem(), syncInfoButtonItem_,
                  ui::BarButtonItem::flexibleSpaceItem(), syncIndicatorButtonItem_};
    if (navigation) navigation->setToolbarHidden(false, true);
  } else {
    // An empty syncItems_ is what syncActivityDidChange checks before touching these now-null
    // pointers.
    syncNowButtonItem_ = syncInfoButtonItem_ = syncIndicatorButtonItem_ = nullptr;
    syncInfoLabel_ = nullptr;
    syncIndicatorImageView_ = nullptr;
    syncItems_.clear();
    // The editing toolbar stays while the list is being edited.
    if (navigation && !isEditing()) navigation->setToolbarHidden(true, true);
  }
  // While editing, the editing items stay; otherwise an empty list clears the toolbar's items.
  if (!isEditing()) setToolbarItems(syncItems_, true);
}

void WPJFMFileListController::syncNow(const std::shared_ptr<ui::ModelObject>&) {
  // No completion: the outcome reaches the toolbar through the activity notifications handled in
  // syncActivityDidChange.
  WPJFMDataCenter::sharedCenter()->synchronizeWithCompletion(nullptr);
}

std::optional<std::string> WPJFMFileListController::cloudSyncSwitchTitle() const {
  if (!WPJFMConfiguration::sharedConfiguration().supportsCloudSync()) return std::nullopt;
  // The title offers the opposite of the saved state, e.g. sync enabled gives "Disable iCloud
  // Sync"; nullopt means the switch is not offered.
  return WPJFMLocalizedString(WPJFileManagerDefaults().iCloudSyncEnabled() ? "Disable iCloud Sync" : "Enable iCloud Sync");
}

void WPJFMFileListController::switchCloudSync() {
  if (!WPJFMConfiguration::sharedConfiguration().supportsCloudSync()) return;
  const WPJFileManagerDefaults defaults;
  const bool on = !defaults.iCloudSyncEnabled();
  // Saved before setupSyncToolbar, which decides what to show from this default.
  defaults.setICloudSyncEnabled(on);
  setupSyncToolbar();
  auto center = WPJFMDataCenter::sharedCenter();
  // Turning on starts a pass at once; turning off disables sync without a last pass.
  if (on) {
    center->enableSync();
    center->synchronizeWithCompletion(nullptr);
  } else {
    center->disableSync();
  }
}

// began is true when a pass starts and false when it ends; a failed pass puts
// kWPJFMSyncActivityErrorKey in the userInfo.
void WPJFMFileListController::syncActivityDidChange(bool began, const base::Notification& notification) {
  dispatch::checkMainThread("the sync toolbar");
  // A pass that outlived the switch has no toolbar to report to.
  if (syncItems_.empty()) return;
  if (began) {
    // Sync Now stays disabled while a pass runs and is enabled again when the end arrives.
    syncNowButtonItem_->setEnabled(false);
    syncInfoLabel_->setText(WPJFMLocalizedString("Updating with iCloud..."));
    syncInfoLabel_->setNumberOfLines(1);
    std::vector<std::shared_ptr<ui::Image>> frames;
    for (const char* name : {"syncing05", "syncing0", "syncing15", "syncing1", "syncing25", "syncing2", "syncing3"})
      if (auto frame = indicatorImage(name)) frames.push_back(frame);
    syncIndicatorImageView_->setAnimationImages(std::move(frames));
    syncIndicatorImageView_->setAnimationDuration(kSyncingCycleSeconds);
    // A repeat count of 0 keeps cycling until stopAnimating runs at the end of the pass.
    syncIndicatorImageView_->setAnimationRepeatCount(0);
    syncIndicatorImageView_->startAnimating();
  } else {
    syncNowButtonItem_->setEnabled(true);
    // Only the key's presence counts, whatever value it carries.
    const bool failed = notification.userInfo.count(kWPJFMSyncActivityErrorKey) != 0;
    syncInfoLabel_->setText(failed ? WPJFMLocalizedString("Failed to Update with iCloud")
                                   : WPJFMLocalizedString("Last Updated:\n") + wpj_stringFromDate(std::chrono::system_clock::now()));
    syncInfoLabel_->setNumberOfLines(0);
    syncIndicatorImageView_->stopAnimating();
    // The frames are cleared so the still image set next is what shows.
    syncIndicatorImageView_->setAnimationImages({});
    syncIndicatorImageView_->setImage(indicatorImage(failed ? "sync_err" : "synced"));
  }
  showSyncItems();
}

// Skipped while editing; sizeToFit resizes the label to its new text, and the toolbar is revealed
// only when the navigation stack holds a single controller and the toolbar is hidden.
void WPJFMFileListController::showSyncItems() {
  if (isEditing()) return;
  setToolbarItems(syncItems_, true);
  syncInfoLabel_->sizeToFit();
  auto navigation = navigationController();
  if (navigation && navigation->viewControllers().size() == 1 && navigation->isToolbarHidden())
    navigation->setToolbarHidden(false, true);
}
