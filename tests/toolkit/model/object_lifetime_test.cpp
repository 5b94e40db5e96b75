#include <gtest/gtest.h>

#include <string>

#include "toolkit/model/dealloc_removal_observers.h"
#include "toolkit/model/object_retainer.h"

namespace {

struct Owner : base::Object {};

TEST(ObjectLifetime, EveryAttachedCallbackRunsOnceWhenTheObjectGoes) {
  int first = 0, second = 0;
  {
    auto owner = std::make_shared<Owner>();
    owner->performBlockOnDealloc([&] { ++first; });
    owner->performBlockOnDealloc([&] { ++second; });
    Owner copy = *owner;  // a copy is another identity and takes no callbacks along
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// A screen-like owner: its observers are its last member.
struct Observer : base::Object {
  base::ScopedObservations observers;
};

TEST(ObjectLifetime, ObserversGoWithTheirOwner) {
  auto& center = base::NotificationCenter::defaultCenter();
  int runs = 0;
  auto owner = std::make_shared<Observer>();
  auto a = addDeallocRemovalObserverForName(owner->observers, "LifetimeTestA", [&](const base::Notification&) { ++runs; });
  auto b = addDeallocRemovalObserverForName(owner->observers, "LifetimeTestB", [&](const base::Notification&) { ++runs; });
  EXPECT_EQ(wpj_deallocRemovalObservers(owner->observers), (std::vector<base::ObserverToken>{a, b}));
  int sender = 0;
  center.post("LifetimeTestA", &sender);  // no sender filter: any sender reaches the handler
  EXPECT_EQ(runs, 1);

  removeDeallocRemovalObserver(owner->observers, a);
  center.post("LifetimeTestA");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(wpj_deallocRemovalObservers(owner->observers), (std::vector<base::ObserverToken>{b}));

  owner.reset();
  center.post("LifetimeTestA");
  center.post("LifetimeTestB");
  EXPECT_EQ(runs, 1);
}

// A screen whose member posts while the screen is being destroyed: by then the screen's observers
// are gone, so no handler reads the members that went before it.
TEST(ObjectLifetime, ObserversEndBeforeTheOwnersOtherMembers) {
  struct PostsWhenGoing {
    ~PostsWhenGoing() { base::NotificationCenter::defaultCenter().post("LifetimeTestGoing"); }
  };
  struct Screen : base::Object {
    explicit Screen(std::vector<std::string>& seen) {
      addDeallocRemovalObserverForName(observers, "LifetimeTestGoing", [this, &seen](const base::Notification&) {
        seen.push_back(title);
      });
    }
    PostsWhenGoing poster;  // goes after `title`
    std::string title = "Library";
    base::ScopedObservations observers;
  };
  std::vector<std::string> seen;
  auto screen = std::make_shared<Screen>(seen);
  base::NotificationCenter::defaultCenter().post("LifetimeTestGoing");
  EXPECT_EQ(seen, (std::vector<std::string>{"Library"}));
  screen.reset();
  EXPECT_EQ(seen, (std::vector<std::string>{"Library"}));
}

TEST(ObjectRetainer, KeysAreIdentitiesAndEntriesLiveUntilReleasedReplacedOrTargetGone) {
  std::string key1 = "same", key2 = "same";
  auto one = std::make_shared<int>(1);
  std::weak_ptr<int> watchOne = one;
  WPJObjectRetainer::retainObjectForKey(std::move(one), key1);
  WPJObjectRetainer::retainObjectForKey(std::make_shared<int>(2), key2);
  EXPECT_EQ(*WPJObjectRetainer::objectForKey<int>(key1), 1);
  EXPECT_EQ(*WPJObjectRetainer::objectForKey<int>(key2), 2);
  EXPECT_EQ(WPJObjectRetainer::objectForKey<std::string>(key1), nullptr);  // stored as another type

  // Replacing releases the earlier object.
  WPJObjectRetainer::retainObjectForKey(std::make_shared<int>(3), key1);
  EXPECT_TRUE(watchOne.expired());
  WPJObjectRetainer::releaseObjectForKey(key1);
  WPJObjectRetainer::releaseObjectForKey(key1);  // unknown now: nothing happens
  EXPECT_EQ(WPJObjectRetainer::objectForKey<int>(key1), nullptr);
  EXPECT_EQ(*WPJObjectRetainer::objectForKey<int>(key2), 2);
  WPJObjectRetainer::releaseObjectForKey(key2);

  // With a target the entry goes with the target; a shared_ptr key stands for its object.
  auto target = std::make_shared<Owner>();
  auto keyObject = std::make_shared<Owner>();
  WPJObjectRetainer::retainObjectForKey(std::make_shared<int>(4), keyObject, target.get());
  EXPECT_EQ(*WPJObjectRetainer::objectForPointerKey<int>(keyObject.get()), 4);
  target.reset();
  EXPECT_EQ(WPJObjectRetainer::objectForKey<int>(keyObject), nullptr);
}

}  // namespace
