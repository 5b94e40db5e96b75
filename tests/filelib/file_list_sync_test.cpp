/*
 * Checks the library screen's sync toolbar and its on/off switch against a sync folder inside the
 * test's own home, named to the program through an environment variable. SetUp turns sync support
 * on and records the name of every sync-activity begin and end notification in activity, so a test
 * can tell which passes ran. Tests either start with the switch already on through startSwitchedOn
 * or flip it with switchCloudSync, then post the activity notifications themselves or tap Sync Now
 * for a real pass. They compare toolbar items, the info label's text and the indicator's pictures,
 * matched pixel by pixel against the bundle's images.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "filelib/file_manager_defaults.h"
#include "platform/base/notification_center.h"
#include "platform/ui/image.h"
#include "tests/filelib/file_list_test_support.h"

namespace fs = std::filesystem;

namespace {

// The library screen with sync offered, over a sync folder of the test's own.
class FileListSyncTest : public FileListFixture {
 protected:
  void SetUp() override {
    FileListFixture::SetUp();
    // The folder must exist before the data center starts so a pass can attach to it; the Sync Now
    // test removes it to make one fail.
    fs::create_directories(cloud());
    ::setenv("TOMELET_CLOUD_DIR", cloud().c_str(), 1);
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(true);
    WPJFMConfiguration::sharedConfiguration().setEnsembleIdentifier("");
    // Each observer's token is kept for TearDown; the lambda captures this, so an observer left
    // registered would write into a destroyed fixture.
    for (const char* name : {kWPJFMSyncActivityDidBeginNotification, kWPJFMSyncActivityDidEndNotification})
      tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const base::Notification& n) { activity.push_back(n.name); }));
  }
  void TearDown() override {
    // Observers go first, so notifications posted while the fixture and shared center are torn
    // down are no longer recorded.
    for (const auto& token : tokens) base::NotificationCenter::defaultCenter().removeObserver(token);
    FileListFixture::TearDown();
    // Reset after the base teardown so the next test builds a fresh shared center from its own
    // settings.
    WPJFMDataCenter::resetSharedCenterForTesting();
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(false);
    ::unsetenv("TOMELET_CLOUD_DIR");
  }

  fs::path cloud() const { return lib.home.path() / "Shared"; }
  // As a start with the switch on: the data center opens with sync set up.
  void startSwitchedOn() {
    // The default is set before the shared center is rebuilt, so the new center starts with sync
    // set up instead of being switched on later.
    WPJFileManagerDefaults().setICloudSyncEnabled(true);
    WPJFMDataCenter::resetSharedCenterForTesting();
    showList();
    ASSERT_TRUE(waitForIdle());
    // Drops the start-up pass's notifications so each test sees only what it triggers.
    activity.clear();
  }
  bool waitForIdle() {
    // True once no merge is running, as decided by waitFor; false means a pass never ended.
    return waitFor([] { return WPJFMDataCenter::sharedCenter()->activeMergeCount() == 0; });
  }
  static std::vector<std::uint8_t> pixelsOf(const std::string& name) {
    auto image = ui::Image::imageNamed("WPJFMResources.bundle/" + name);
    // A missing picture gives an empty vector, so two missing pictures would compare equal; the
    // first test asserts synced and sync_err differ to rule that out.
    return image ? image->pixels() : std::vector<std::uint8_t>{};
  }
  // The indicator shows the named picture, drawn in the toolbar's tint.
  void expectIndicator(const std::string& name) {
    auto indicator = list->syncIndicatorImageView();
    EXPECT_FALSE(indicator->isAnimating());
    ASSERT_TRUE(indicator->image());
    EXPECT_EQ(indicator->image()->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(indicator->image()->pixels(), pixelsOf(name)) << name;
  }

  std::vector<base::ObserverToken> tokens;
  std::vector<std::string> activity;
};

const std::vector<std::string> kBeginAndEnd{kWPJFMSyncActivityDidBeginNotification, kWPJFMSyncActivityDidEndNotification};

TEST_F(FileListSyncTest, TheToolbarFollowsTheActivityNotifications) {
  startSwitchedOn();
  // Five items: Sync Now, a space, the info label, an item not checked here, and the indicator.
  ASSERT_EQ(list->syncItems().size(), 5u);
  EXPECT_EQ(list->syncItems()[0], list->syncNowButtonItem());
  EXPECT_EQ(list->syncNowButtonItem()->title(), "Sync Now");
  EXPECT_TRUE(list->syncItems()[1]->isSpace());
  EXPECT_EQ(list->syncItems()[2]->customView(), list->syncInfoLabel());
  EXPECT_EQ(list->syncItems()[4]->customView(), list->syncIndicatorImageView());
  EXPECT_EQ(list->toolbarItems(), list->syncItems());
  EXPECT_FALSE(nav->isToolbarHidden());
  expectIndicator("synced");
  // Our own drawing, sharp on a dense screen.
  EXPECT_EQ(list->syncIndicatorImageView()->image()->size(), (ui::Size{24, 24}));
  EXPECT_EQ(list->syncIndicatorImageView()->image()->scale(), 2);
  ASSERT_NE(pixelsOf("synced"), pixelsOf("sync_err"));

  auto& center = base::NotificationCenter::defaultCenter();
  auto label = list->syncInfoLabel();
  // Hiding the toolbar first shows that a begin notification brings it back.
  nav->setToolbarHidden(true);
  center.post(kWPJFMSyncActivityDidBeginNotification);
  EXPECT_FALSE(nav->isToolbarHidden()) << "activity brings the toolbar back";
  EXPECT_FALSE(list->syncNowButtonItem()->isEnabled());
  EXPECT_EQ(label->text(), "Syncing with the sync folder…");
  EXPECT_EQ(label->numberOfLines(), 1);
  auto indicator = list->syncIndicatorImageView();
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(indicator->animationDuration(), 1.5);
  // The frames must be the seven syncing pictures in exactly the order below, each in template
  // mode, cycling over 1.5 seconds.
  std::vector<std::vector<std::uint8_t>> frames, expected;
  for (const auto& frame : indicator->animationImages()) {
    EXPECT_EQ(frame->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
    frames.push_back(frame->pixels());
  }
  for (const char* name : {"syncing05", "syncing0", "syncing15", "syncing1", "syncing25", "syncing2", "syncing3"})
    expected.push_back(pixelsOf(name));
  EXPECT_EQ(frames, expected);

  center.post(kWPJFMSyncActivityDidEndNotification);
  EXPECT_TRUE(list->syncNowButtonItem()->isEnabled());
  // rfind at position 0 checks only for the prefix; the next line requires further text after it.
  EXPECT_EQ(label->text().rfind("Last Updated:\n", 0), 0u) << label->text();
  EXPECT_GT(label->text().size(), std::string("Last Updated:\n").size());
  // Zero lines means no limit, so the two-line text shows whole, while the syncing text keeps one
  // line.
  EXPECT_EQ(label->numberOfLines(), 0);
  expectIndicator("synced");

  base::Error error{"CloudErrorDomain", 1, {}};
  center.post(kWPJFMSyncActivityDidBeginNotification);
  // An end carrying an error under the error key switches label and indicator to their failure
  // forms, while Sync Now is enabled again for a retry.
  center.post(kWPJFMSyncActivityDidEndNotification, nullptr, {{kWPJFMSyncActivityErrorKey, error.toValue()}});
  EXPECT_TRUE(list->syncNowButtonItem()->isEnabled());
  EXPECT_EQ(label->text(), "Failed to Sync with the Sync Folder");
  expectIndicator("sync_err");

  // While the list is edited its editing toolbar stays; the sync items come back afterwards.
  list->setEditing(true, false);
  // Activity during editing does not replace the editing toolbar.
  center.post(kWPJFMSyncActivityDidBeginNotification);
  EXPECT_EQ(list->toolbarItems(), list->editingToolbarItems());
  list->setEditing(false, false);
  EXPECT_EQ(list->toolbarItems(), list->syncItems());
}

// "Sync Now" runs a real pass; one that cannot attach (no sync folder) shows as failed, and the next
// tries again.
TEST_F(FileListSyncTest, SyncNowRunsAPassAndAFailedOneShowsOnTheToolbar) {
  // Without the folder the first pass cannot attach and ends in failure.
  fs::remove_all(cloud());
  startSwitchedOn();
  ASSERT_TRUE(list->syncNowButtonItem()->simulateTap());
  // The tap starts the pass at once: the merge count is already one before any turn runs.
  EXPECT_EQ(WPJFMDataCenter::sharedCenter()->activeMergeCount(), 1u);
  EXPECT_TRUE(list->syncIndicatorImageView()->isAnimating());
  // The begin notification disabled the button, so a second tap is refused.
  EXPECT_FALSE(list->syncNowButtonItem()->simulateTap()) << "no second pass while one runs";
  ASSERT_TRUE(waitForIdle());
  EXPECT_EQ(activity, kBeginAndEnd);
  EXPECT_EQ(list->syncInfoLabel()->text(), "Failed to Sync with the Sync Folder");
  expectIndicator("sync_err");

  // With the folder back, the same button starts a pass that succeeds.
  fs::create_directories(cloud());
  activity.clear();
  ASSERT_TRUE(list->syncNowButtonItem()->simulateTap());
  ASSERT_TRUE(waitForIdle());
  EXPECT_EQ(activity, kBeginAndEnd);
  EXPECT_EQ(list->syncInfoLabel()->text().rfind("Last Updated:\n", 0), 0u);
  expectIndicator("synced");
}

TEST_F(FileListSyncTest, TheSwitchSetsSyncUpAndTakesItDown) {
  // A read-only handle; it still sees the value switchCloudSync writes.
  const WPJFileManagerDefaults defaults;
  showList();
  auto center = WPJFMDataCenter::sharedCenter();
  EXPECT_EQ(list->cloudSyncSwitchTitle(), "Enable Sync");
  EXPECT_TRUE(list->syncItems().empty());
  EXPECT_FALSE(list->syncNowButtonItem());
  // Nothing sets the sync default here, so the list starts with sync off: no items, no Sync Now,
  // toolbar hidden.
  EXPECT_TRUE(nav->isToolbarHidden());

  list->switchCloudSync();
  EXPECT_TRUE(defaults.iCloudSyncEnabled());
  EXPECT_EQ(list->cloudSyncSwitchTitle(), "Disable Sync");
  EXPECT_EQ(list->syncItems().size(), 5u);
  EXPECT_EQ(list->toolbarItems(), list->syncItems());
  EXPECT_FALSE(nav->isToolbarHidden());
  EXPECT_TRUE(center->ensemble());
  // Switching on creates the ensemble and starts one pass at once.
  EXPECT_EQ(center->activeMergeCount(), 1u) << "switching on starts a pass";
  ASSERT_TRUE(waitForIdle());
  EXPECT_EQ(activity, kBeginAndEnd);
  EXPECT_EQ(list->syncInfoLabel()->text().rfind("Last Updated:\n", 0), 0u);

  // Off while editing: the editing toolbar stays until editing ends.
  list->setEditing(true, false);
  list->switchCloudSync();
  EXPECT_FALSE(defaults.iCloudSyncEnabled());
  EXPECT_EQ(list->cloudSyncSwitchTitle(), "Enable Sync");
  EXPECT_TRUE(list->syncItems().empty());
  // Switching off drops the info label as well as the items and the ensemble.
  EXPECT_FALSE(list->syncInfoLabel());
  EXPECT_FALSE(center->ensemble());
  EXPECT_FALSE(nav->isToolbarHidden());
  EXPECT_EQ(list->toolbarItems(), list->editingToolbarItems());
  list->setEditing(false, false);
  EXPECT_TRUE(nav->isToolbarHidden());
  EXPECT_TRUE(list->toolbarItems().empty());

  // Off: neither a pass asked for nor a save starts one.
  activity.clear();
  list->syncNow();
  recordWithoutFile("later.chm", "Later");
  // advance(5) gives any delayed pass time to start; none may.
  advance(5);
  EXPECT_TRUE(activity.empty());
  EXPECT_EQ(center->activeMergeCount(), 0u);

  // Not offered: no switch, and asking to switch changes nothing.
  WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(false);
  // No title means no switch is offered.
  EXPECT_EQ(list->cloudSyncSwitchTitle(), std::nullopt);
  list->switchCloudSync();
  EXPECT_FALSE(defaults.iCloudSyncEnabled());
  EXPECT_FALSE(center->ensemble());
}

}  // namespace
