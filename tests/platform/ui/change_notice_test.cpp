/*
 * Checks the shared change notice: changes made during a run-loop turn reach its observer as one
 * batch when the turn ends, after layout, with one entry per changed object holding the merged
 * names of its changed properties. The fixture installs a Presenter as the observer before each
 * test and removes it afterwards, so each test sees only the batches from its own turns. Further
 * tests cover animation durations and completion timing on the loop's clock, per-property
 * observation tokens, and, when main-thread checks are built in, the program stopping on changes
 * made off the main thread.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/support/ui_test.h"

namespace {

// Observer that stores a copy of every batch in arrival order; onBatch, when set, runs after the
// batch is stored.
struct Presenter : ui::ChangeObserver {
  std::vector<std::vector<ui::Change>> batches;
  std::function<void()> onBatch;
  void modelDidChange(const std::vector<ui::Change>& changes) override {
    batches.push_back(changes);
    if (onBatch) onBatch();
  }
};

class ChangeNoticeTest : public testing_support::UITest {
 protected:
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
  void SetUp() override {
    UITest::SetUp();
    ui::ChangeNotice::shared().setObserver(presenter);
  }
  void TearDown() override {
    // An empty pointer detaches the presenter before the base fixture tears down.
    ui::ChangeNotice::shared().setObserver({});
    UITest::TearDown();
  }
};

TEST_F(ChangeNoticeTest, OneBatchPerTurnAfterLayoutNamingEachObjectsChangedProperties) {
  struct Laying : ui::View {
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
    Laying() { addSubview(label); }
    void layoutSubviews() override { label->setFrame(bounds()); }
  };
  auto window = ui::Window::initWithFrame({{0, 0}, {300, 300}});
  window->makeKeyAndVisible();
  auto view = std::make_shared<Laying>();
  window->addSubview(view);
  // This turn flushes the changes made while building and showing the window; clearing afterwards
  // leaves only the edits below to count.
  runTurn();
  presenter->batches.clear();

  view->label->setText("One");
  view->label->setText("Two");
  view->setHidden(true);
  view->setFrame({{0, 0}, {100, 40}});
  EXPECT_TRUE(presenter->batches.empty());  // nothing until the turn ends
  runTurn();
  ASSERT_EQ(presenter->batches.size(), 1u);
  const auto& batch = presenter->batches[0];
  // Two edits of the label and two of the view collapse into one entry per object, with the
  // label's entry first.
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].object.lock(), view->label);
  // The label's frame comes from the layout that ran before the batch was handed over.
  EXPECT_EQ(batch[0].properties, (std::set<std::string>{"attributedText", "frame", "text"}));
  // The view's hidden and frame changes merge into a single set.
  EXPECT_EQ(batch[1].properties, (std::set<std::string>{"frame", "hidden"}));
  runTurn();
  EXPECT_EQ(presenter->batches.size(), 1u);  // a quiet turn hands over nothing
}

TEST_F(ChangeNoticeTest, AnimationsSetEndValuesAtOnceAndCompleteOnTheLoopsClock) {
  auto view = ui::View::initWithFrame({{0, 0}, {10, 10}});
  std::vector<bool> finished;
  // The animation block runs at once, so the end value can be read before any turn passes; the
  // duration travels on the batch entry.
  ui::animate(0.25, [&] { view->setAlpha(0); }, [&](bool f) { finished.push_back(f); });
  EXPECT_EQ(view->alpha(), 0);
  runTurn();
  ASSERT_EQ(presenter->batches.size(), 1u);
  EXPECT_EQ(presenter->batches[0][0].animationDuration, 0.25);
  // 0.2 s is short of the 0.25 s duration, so the completion has not run; the next 0.05 s reaches
  // it exactly and it reports true.
  advance(0.2);
  EXPECT_TRUE(finished.empty());
  advance(0.05);
  EXPECT_EQ(finished, (std::vector<bool>{true}));

  // Switched off, animations take no time but still complete on a later turn.
  ui::setAnimationsEnabled(false);
  ui::animate(5, [&] { view->setAlpha(1); }, [&](bool f) { finished.push_back(f); });
  // Even with animations off, the completion does not run inside animate itself.
  EXPECT_EQ(finished.size(), 1u);
  runTurn();
  EXPECT_EQ(finished.size(), 2u);
  EXPECT_EQ(presenter->batches.back()[0].animationDuration, 0);
}

TEST_F(ChangeNoticeTest, ObservationsOfOnePropertyEndWithTheirToken) {
  auto label = std::make_shared<ui::Label>();
  int heard = 0;
  {
    // The observation lasts only for this block; destroying the token ends the callback.
    auto observation = label->observe("text", [&] { ++heard; });
    label->setText("a");
    label->setText("a");  // no change, no notice
    label->setTextColor(ui::Color::systemRedColor());
  }
  label->setText("b");
  // Only the first "a" counts: the repeat sets the same value, the colour belongs to another
  // property, and "b" comes after the token is gone.
  EXPECT_EQ(heard, 1);

  // A handler that ends another observation keeps it from running.
  ui::Observation second;
  // first is registered before second, so its handler runs first and resets second before second
  // is called, leaving heard at 1.
  auto first = label->observe("text", [&] { second.reset(); });
  second = label->observe("text", [&] { ++heard; });
  label->setText("c");
  EXPECT_EQ(heard, 1);
}

#if TOMELET_MAIN_THREAD_CHECKS
TEST_F(ChangeNoticeTest, ChangingTheInterfaceOffTheMainThreadStopsTheProgram) {
  // The threadsafe style re-runs the test binary for the death check instead of forking a process
  // that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto view = ui::View::initWithFrame({});
  EXPECT_DEATH(std::thread([&] { view->setAlpha(0.5); }).join(), "off the main thread");
}
#endif

}  // namespace
