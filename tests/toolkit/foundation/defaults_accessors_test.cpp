/*
 * Tests the typed accessors that the defaults macro generates. The accessors are declared from a
 * key table and checked for their zero values, their stored values, and removal when set to none.
 * `ChangeRecorder` listens for the preferences-changed notification from any sender and records
 * each key and new value in order. One test reads the values back from the file through a second
 * `UserDefaults`, and the other checks that observers run inside the write.
 */
#include <gtest/gtest.h>

#include "platform/base/notification_center.h"
#include "tests/support/temp_home.h"
#include "toolkit/foundation/defaults_accessors.h"

namespace {

// Each row gives the getter, the setter, the stored key and the value's type word.
#define SAMPLE_KEYS(ACCESSORS)                          \
  ACCESSORS(title, setTitle, "title", Text)             \
  ACCESSORS(isOn, setOn, "on", Bool)                    \
  ACCESSORS(count, setCount, "count", Integer)          \
  ACCESSORS(size, setSize, "size", Float)

class SampleDefaults : public WPJUserDefaultsAccessors {
 public:
  using WPJUserDefaultsAccessors::WPJUserDefaultsAccessors;
  SAMPLE_KEYS(WPJ_DEFAULTS_ACCESSORS)
};

// The defaulted `==` lets whole vectors of changes be compared element by element.
struct Change {
  std::string key;
  base::Value value;
  friend bool operator==(const Change&, const Change&) = default;
};

class ChangeRecorder {
 public:
  ChangeRecorder() {
    // A null object subscribes to senders of every kind. The destructor removes the observer
    // before the captured `this` goes away.
    token_ = base::NotificationCenter::defaultCenter().addObserver(
        CHMPreferencesDidChangeNotification, nullptr, [this](const base::Notification& n) {
          EXPECT_EQ(n.object, nullptr);
          changes.push_back({*n.userInfo.at(CHMPreferencesUserInfoKey).string(),
                             n.userInfo.at(CHMPreferencesUserInfoObjectValue)});
        });
  }
  ~ChangeRecorder() { base::NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<Change> changes;

 private:
  base::ObserverToken token_;
};

}  // namespace

// Before any write, unset keys read as none, false, 0 and 0.0.
TEST(DefaultsAccessors, SettersStoreTheTypedValueAndAnnounceIt) {
  testing_support::TempDir dir;
  auto store = std::make_shared<base::UserDefaults>(dir.path() / "p.json");
  SampleDefaults d(store);
  EXPECT_EQ(d.title(), std::nullopt);
  EXPECT_FALSE(d.isOn());
  EXPECT_EQ(d.count(), 0);
  EXPECT_EQ(d.size(), 0.0f);

  // The recorder starts after the first reads, so only the seven writes below are recorded.
  ChangeRecorder recorder;
  d.setTitle("Book");
  d.setOn(true);
  d.setCount(-3);
  d.setSize(20.5f);
  // Setting none removes the key and announces a null value.
  d.setTitle(std::nullopt);
  // The generic setter with a raw key announces its change just as the typed setters do.
  d.setValueForDefaultsKey(base::Value(7), "count");
  d.setValueForDefaultsKey(std::nullopt, "on");

  EXPECT_EQ(recorder.changes, (std::vector<Change>{{"title", "Book"},
                                                   {"on", true},
                                                   {"count", -3},
                                                   {"size", 20.5},
                                                   {"title", base::Value()},
                                                   {"count", 7},
                                                   {"on", base::Value()}}));
  EXPECT_EQ(d.title(), std::nullopt);
  EXPECT_FALSE(store->objectForKey("title"));
  EXPECT_FALSE(store->objectForKey("on"));
  EXPECT_EQ(d.count(), 7);
  // A second `UserDefaults` on the same file reads the value back.
  EXPECT_EQ(base::UserDefaults(store->file()).floatForKey("size"), 20.5f);
}

// The observer reads `count()` while `setCount` is still running. Seeing 4 means the value was
// stored before the notification was sent.
TEST(DefaultsAccessors, ObserversRunInsideTheWriteAndSeeTheNewValue) {
  testing_support::TempDir dir;
  SampleDefaults d(std::make_shared<base::UserDefaults>(dir.path() / "p.json"));
  std::int64_t seen = -1;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      CHMPreferencesDidChangeNotification, nullptr, [&](const base::Notification&) { seen = d.count(); });
  d.setCount(4);
  base::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(seen, 4);
}
