// A program on the presenter's application that says what reaches its model, a line at a time:
// "connect" when its scene connects, "open <files>" when files are handed to it (the files of its own
// command line first; it closes its window, as the user does, once files come from another start),
// "background" when the program enters the background, "disconnect" (it then starts a background
// task of half a second), "terminate" when the program is about to end, "task ended", and "exit"
// once the application lets it end.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/scoped_observations.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/application.h"
#include "platform/ui/application.h"
#include "platform/ui/scene.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace {

void say(const std::string& what, const std::vector<base::URL>& files = {}) {
  std::string line = what;
  for (const auto& file : files) line += " " + std::filesystem::path(file.path()).filename().string();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct ProbeScene : ui::SceneDelegate {
  gtk::Application* application = nullptr;
  std::shared_ptr<ui::Window> window;

  int handIns = 0;

  void sceneWillConnectToSession(ui::Scene& scene, const ui::SceneConnectionOptions& options) override {
    say("connect", options.URLContexts);
    window = ui::Window::initWithWindowScene(scene.sharedAs<ui::Scene>());
    window->setRootViewController(ui::ViewController::init());
    window->makeKeyAndVisible();
  }
  void sceneOpenURLContexts(ui::Scene&, const std::vector<base::URL>& files) override {
    say("open", files);
    if (++handIns > 1) application->presenter()->closeWindow(*window);
  }
  void sceneDidDisconnect(ui::Scene&) override {
    say("disconnect");
    auto app = ui::Application::sharedApplication();
    auto task = app->beginBackgroundTask("probe");
    dispatch::RunLoop::main().schedule(0.5, [app, task] {
      say("task ended");
      app->endBackgroundTask(task);
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto delegate = std::make_shared<ProbeScene>();
  base::ScopedObservations observers;
  observers.add(ui::UIApplicationDidEnterBackgroundNotification, nullptr, [](const base::Notification&) { say("background"); });
  observers.add(ui::UIApplicationWillTerminateNotification, nullptr, [](const base::Notification&) { say("terminate"); });
  int status = gtk::Application::run(argc, argv, [&](gtk::Application& application) {
    delegate->application = &application;
    ui::Application::sharedApplication()->setSceneDelegateFactory([delegate](const std::string&) { return delegate; });
  });
  say("exit");
  return status;
}
