/*
 * Tests NotificationCenter delivery: observers filter by name and by sender pointer, handlers may
 * remove other observers during a post, and handlers run synchronously on the posting thread. Each
 * addObserver returns a token that removeObserver takes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/notification_center.h"

using base::NotificationCenter;

TEST(NotificationCenter, FiltersByNameAndSenderIdentity) {
  NotificationCenter center;
  int a = 0, b = 0;
  std::vector<std::string> seen;
  // A null sender matches posts from any sender with this name.
  auto any = center.addObserver("N", nullptr, [&](const base::Notification& n) { seen.push_back("any"); });
  auto fromA = center.addObserver("N", &a, [&](const base::Notification& n) {
    seen.push_back("a:" + *n.userInfo.at("k").string());
  });
  center.post("N", &a, {{"k", base::Value("v")}});
  center.post("N", &b);
  center.post("Other", &a);
  // The post from &a reaches both observers in the order they were added; the post from &b reaches
  // only "any", and "Other" reaches neither.
  EXPECT_EQ(seen, (std::vector<std::string>{"any", "a:v", "any"}));
  center.removeObserver(any);
  center.removeObserver(fromA);
  center.post("N", &a);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(NotificationCenter, HandlersMayRemoveObserversAndRunOnPostingThread) {
  NotificationCenter center;
  base::ObserverToken second;
  int runs = 0;
  [[maybe_unused]] auto first = center.addObserver("N", nullptr, [&](const base::Notification&) {
    ++runs;
    // Removing second during the post keeps it from running, so runs ends at 1, not 2.
    center.removeObserver(second);  // removed mid-post: must not run
  });
  second = center.addObserver("N", nullptr, [&](const base::Notification&) { ++runs; });
  std::thread::id handlerThread;
  [[maybe_unused]] auto third = center.addObserver("T", nullptr, [&](const base::Notification&) { handlerThread = std::this_thread::get_id(); });
  center.post("N");
  EXPECT_EQ(runs, 1);
  std::thread t([&] { center.post("T"); });
  // The id is read before join, because a joined std::thread reports the default id.
  std::thread::id poster = t.get_id();
  t.join();
  // post calls the handler on the thread that posted, so the recorded id matches that thread.
  EXPECT_EQ(handlerThread, poster);
}
