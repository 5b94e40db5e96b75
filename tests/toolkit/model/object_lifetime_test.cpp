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

TEST(ObjectLifetime, ObserversGoWithTheirOwner) {
  auto& center = base::NotificationCenter::defaultCenter();
  int runs = 0;
  auto owner = std::make_shared<Owner>();
  const void* address = owner.get();
  auto a = addDeallocRemovalObserverForName(*owner, "LifetimeTestA", [&](const base::Notification&) { ++runs; });
  auto b = addDeallocRemovalObserverForName(*owner, "LifetimeTestB", [&](const base::Notification&) { ++runs; });
  EXPECT_EQ(wpj_deallocRemovalObservers(*owner), (std::vector<base::ObserverToken>{a, b}));
  int sender = 0;
  center.post("LifetimeTestA", &sender);  // no sender filter: any sender reaches the handler
  EXPECT_EQ(runs, 1);

  removeDeallocRemovalObserver(*owner, a);
  center.post("LifetimeTestA");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(wpj_deallocRemovalObservers(*owner), (std::vector<base::ObserverToken>{b}));

  owner.reset();
  center.post("LifetimeTestA");
  center.post("LifetimeTestB");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(WPJObjectRetainer::objectForPointerKey<void>(address), nullptr);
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
