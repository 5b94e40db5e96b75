/*
 * Checks that the file manager's defaults wrapper reads typed values from a store kept in a
 * temporary JSON file, writes each value under its own key and posts the general change
 * notification once per write. The collection selection is checked apart: the URI is stored as
 * given, it posts its own notification instead of the general one, and clearing it removes the
 * key.
 */
#include <gtest/gtest.h>

#include "filelib/file_manager_defaults.h"
#include "platform/base/notification_center.h"
#include "tests/support/temp_home.h"

namespace {

// Counts the posts of one notification while the action runs, removing the observer before
// returning so later counts start clean; each post must carry empty user info unless it is the
// general preferences notification.
int countPosts(const char* name, const std::function<void()>& action) {
  int posts = 0;
  auto& center = base::NotificationCenter::defaultCenter();
  auto token = center.addObserver(name, nullptr, [&](const base::Notification& n) {
    EXPECT_TRUE(n.userInfo.empty() || std::string(name) == CHMPreferencesDidChangeNotification);
    ++posts;
  });
  action();
  center.removeObserver(token);
  return posts;
}

}  // namespace

TEST(FileManagerDefaults, KeysReadTheirTypesAndAnnounceWrites) {
  testing_support::TempDir dir;
  auto store = std::make_shared<base::UserDefaults>(dir.path() / "p.json");
  WPJFileManagerDefaults d(store);
  EXPECT_FALSE(d.iCloudSyncEnabled());
  EXPECT_EQ(d.lastReadFilename(), std::nullopt);
  EXPECT_EQ(d.nonCollectionType(), 0);

  int posts = countPosts(CHMPreferencesDidChangeNotification, [&] {
    d.setLastReadFilename("Manual.chm");
    d.setShowsFilenameOnly(true);
    d.setICloudSyncEnabled(true);
    d.setNonCollectionType(1);
    d.setEnsembleIdentifier("CHMStore");
  });
  // Five setters and five posts, so no write in the batch was merged or skipped.
  EXPECT_EQ(posts, 5);
  EXPECT_EQ(store->dictionaryRepresentation(),
            (base::Dictionary{{"lastReadFilename", "Manual.chm"},
                              {"showsFilenameOnly", true},
                              {"iCloudSyncEnabled", true},
                              {"nonCollectionType", 1},
                              {"ensembleIdentifier", "CHMStore"}}));
}

TEST(FileManagerDefaults, SelectedCollectionIsARawURIWithItsOwnNotification) {
  testing_support::TempDir dir;
  auto store = std::make_shared<base::UserDefaults>(dir.path() / "p.json");
  WPJFileManagerDefaults d(store);
  auto uri = base::URL::URLWithString("x-coredata://5B1C/WPJFMCollection/p3");

  EXPECT_EQ(countPosts(kFMUserDidSelectCollectionNotification, [&] { d.setUserSelectedCollectionURL(uri); }), 1);
  // A second wrapper on a fresh store read from the same file sees the URI, so the setter wrote it
  // through to disk.
  EXPECT_EQ(WPJFileManagerDefaults(std::make_shared<base::UserDefaults>(store->file())).userSelectedCollectionURL(), uri);
  EXPECT_EQ(countPosts(CHMPreferencesDidChangeNotification, [&] { d.setUserSelectedCollectionURL(uri); }), 0);

  EXPECT_EQ(countPosts(kFMUserDidSelectCollectionNotification, [&] { d.setUserSelectedCollectionURL(std::nullopt); }), 1);
  EXPECT_FALSE(store->objectForKey(kFMUserSelectedCollectionKey));
}
