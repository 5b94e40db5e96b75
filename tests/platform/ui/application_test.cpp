/*
 * Tests the shared ui::Application and its scenes. The cases cover the lifecycle events a scene
 * delegate receives, window order by level and the key window, counted background tasks and their
 * deadline, URL opening through a settable opener, the program-wide background and terminate
 * notifications, and files handed in to a scene as copies. sharedApplication is the same object in
 * every test, so a test that installs a scene delegate factory or URL opener sets it back to
 * nullptr at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/app_paths.h"
#include "platform/base/scoped_observations.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace {

struct SceneLog : ui::SceneDelegate {
  std::vector<std::string> events;
  void sceneWillConnectToSession(ui::Scene&, const ui::SceneConnectionOptions& o) override {
    // "connect N" records how many URLs the scene was connected with.
    events.push_back("connect " + std::to_string(o.URLContexts.size()));
  }
  void sceneWillEnterForeground(ui::Scene&) override { events.push_back("foreground"); }
  void sceneDidBecomeActive(ui::Scene&) override { events.push_back("active"); }
  void sceneWillResignActive(ui::Scene&) override { events.push_back("resign"); }
  void sceneDidEnterBackground(ui::Scene&) override { events.push_back("background"); }
  void sceneOpenURLContexts(ui::Scene&, const std::vector<base::URL>& urls) override {
    events.push_back("open " + urls.front().lastPathComponent());
  }
  void sceneDidDisconnect(ui::Scene&) override { events.push_back("disconnect"); }
};

class ApplicationTest : public testing_support::UITest {};

TEST_F(ApplicationTest, ScenesConnectStepThroughTheirStatesAndOwnTheirWindowsInLevelOrder) {
  auto app = ui::Application::sharedApplication();
  auto log = std::make_shared<SceneLog>();
  std::string configuration;
  // Receives the configuration name and returns the same log for every scene.
  app->setSceneDelegateFactory([&](const std::string& name) {
    configuration = name;
    return log;
  });
  auto scene = app->connectScene({{*base::URL::URLWithString("file:///tmp/a.chm")}});
  EXPECT_EQ(configuration, "Default Configuration");
  scene->openURLContexts({*base::URL::URLWithString("file:///tmp/b.epub")});
  scene->setActivationState(ui::SceneActivationState::Background);
  scene->setActivationState(ui::SceneActivationState::ForegroundActive);
  app->disconnectScene(scene);
  // Connecting goes through foreground and active. Going to Background from active passes resign
  // first, and going back passes foreground again. Disconnecting an active scene resigns it and
  // sends it to the background before it disconnects.
  EXPECT_EQ(log->events, (std::vector<std::string>{"connect 1", "foreground", "active", "open b.epub", "resign",
                                                   "background", "foreground", "active", "resign", "background",
                                                   "disconnect"}));

  auto hud = ui::Window::initWithWindowScene(scene);
  hud->setWindowLevel(ui::Window::kLevelAlert);
  auto main = ui::Window::initWithWindowScene(scene);
  auto other = ui::Window::initWithFrame({{0, 0}, {10, 10}});
  // main, at the default level, comes before hud at the alert level although hud was made first.
  // other has no scene and isn't listed.
  EXPECT_EQ(scene->windows(), (std::vector<std::shared_ptr<ui::Window>>{main, hud}));
  main->makeKeyAndVisible();
  hud->makeKeyAndVisible();
  EXPECT_EQ(app->keyWindow(), hud);
  EXPECT_FALSE(main->isKeyWindow());
  EXPECT_EQ(app->windows().back(), hud);
  app->setSceneDelegateFactory(nullptr);
}

TEST_F(ApplicationTest, BackgroundTasksAreCountedAndURLsGoToTheDesktopsHandler) {
  auto app = ui::Application::sharedApplication();
  auto first = app->beginBackgroundTask("sync");
  auto second = app->beginBackgroundTask("save");
  EXPECT_NE(first, second);
  EXPECT_EQ(app->backgroundTaskCount(), 2u);
  app->endBackgroundTask(first);
  // Ending the same task twice lowers the count only once.
  app->endBackgroundTask(first);
  EXPECT_EQ(app->backgroundTaskCount(), 1u);
  app->endBackgroundTask(second);

  std::vector<std::string> opened;
  std::vector<bool> answers;
  // With no opener set, the completion gets false.
  app->openURL(*base::URL::URLWithString("https://example.org/"), [&](bool ok) { answers.push_back(ok); });
  app->setURLOpener([&](const base::URL& url, std::function<void(bool)> done) {
    opened.push_back(url.absoluteString());
    done(true);
  });
  app->openURL(*base::URL::URLWithString("https://example.org/help"), [&](bool ok) { answers.push_back(ok); });
  EXPECT_TRUE(answers.empty());  // completions come on a later turn
  runTurn();
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/help"}));
  app->setURLOpener(nullptr);
}

TEST_F(ApplicationTest, TheProgramEntersTheBackgroundWithItsLastForegroundSceneAndTellsItsEnd) {
  auto app = ui::Application::sharedApplication();
  std::vector<std::string> posted;
  base::ScopedObservations observers;
  for (const char* name : {ui::UIApplicationDidEnterBackgroundNotification, ui::UIApplicationWillTerminateNotification})
    observers.add(name, nullptr, [&](const base::Notification& n) { posted.push_back(n.name); });

  auto first = app->connectScene();
  auto second = app->connectScene();
  first->setActivationState(ui::SceneActivationState::Background);
  EXPECT_TRUE(posted.empty());  // the other scene is still in the foreground
  // Closing the last window disconnects its scene, which goes to the background first.
  app->disconnectScene(second);
  EXPECT_EQ(posted, (std::vector<std::string>{ui::UIApplicationDidEnterBackgroundNotification}));
  app->disconnectScene(first);  // already in the background: nothing new
  app->willTerminate();
  EXPECT_EQ(posted, (std::vector<std::string>{ui::UIApplicationDidEnterBackgroundNotification,
                                              ui::UIApplicationWillTerminateNotification}));
}

TEST_F(ApplicationTest, ABackgroundTaskStillOpenAtItsDeadlineExpiresAndEnds) {
  auto app = ui::Application::sharedApplication();
  int expired = 0;
  auto late = app->beginBackgroundTask("sync", [&] { ++expired; });
  auto prompt = app->beginBackgroundTask("save", [&] { ADD_FAILURE() << "an ended task expired"; });
  // prompt ends half-way, before its deadline. late is still open when the total time reaches one
  // past the deadline, so its expiry handler runs once and the task is ended for it.
  advance(ui::Application::kBackgroundTaskDeadline / 2);
  app->endBackgroundTask(prompt);
  EXPECT_EQ(app->backgroundTaskCount(), 1u);
  advance(ui::Application::kBackgroundTaskDeadline / 2 + 1);
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(app->backgroundTaskCount(), 0u);
  app->endBackgroundTask(late);  // the owner's late end changes nothing
  EXPECT_EQ(app->backgroundTaskCount(), 0u);
}

TEST_F(ApplicationTest, FilesHandedInReachTheSceneAsCopiesEachInAFolderOfItsOwn) {
  testing_support::TempDir dir;
  std::vector<base::URL> originals;
  for (const char* folder : {"a", "b"}) {
    // Two originals with the same file name in different folders, each holding its folder's name
    // as content.
    testing_support::writeFile(dir.path() / folder / "book.chm", folder);
    originals.push_back(base::URL::fileURLWithPath((dir.path() / folder / "book.chm").string()));
  }
  struct Receiver : ui::SceneDelegate {
    std::vector<std::vector<base::URL>> handIns;
    void sceneOpenURLContexts(ui::Scene&, const std::vector<base::URL>& urls) override { handIns.push_back(urls); }
  };
  auto receiver = std::make_shared<Receiver>();
  auto scene = ui::Scene::init();
  scene->setDelegate(receiver);
  auto missing = base::URL::fileURLWithPath((dir.path() / "missing.epub").string());
  scene->handInFiles({originals[0], missing, originals[1]});
  // A hand-in where every file is missing makes no call.
  scene->handInFiles({missing});

  ASSERT_EQ(receiver->handIns.size(), 1u);  // nothing left to hand in tells the scene nothing
  const auto& copies = receiver->handIns.front();
  ASSERT_EQ(copies.size(), 2u);
  std::set<std::filesystem::path> folders;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    std::filesystem::path copy = copies[i].path();
    EXPECT_EQ(copy.filename(), "book.chm");
    // Each copy sits in a subfolder of its own under incoming, so equal file names don't collide.
    EXPECT_EQ(copy.parent_path().parent_path(), base::AppPaths::incoming());
    EXPECT_EQ(testing_support::readFile(copy), i == 0 ? "a" : "b");
    // The originals stay where they were.
    EXPECT_TRUE(std::filesystem::exists(originals[i].path()));
    folders.insert(copy.parent_path());
  }
  EXPECT_EQ(folders.size(), 2u);
}

}  // namespace

