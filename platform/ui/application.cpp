/*
 * Holds the single application object. It connects and disconnects scenes and tells their
 * delegates, and it keeps weak references to windows so that closed ones drop out. Actions sent
 * with no target are resolved through the key window's responder chain. Each background task gets
 * a deadline timer on the main run loop: endBackgroundTask cancels it, or it fires, runs the
 * expiration handler and ends the task. Appearance and text-size changes are pushed to every live
 * window.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace ui {

std::shared_ptr<Application> Application::sharedApplication() {
  // A function-local static, made on the first call and the same instance afterwards.
  static std::shared_ptr<Application> app = std::make_shared<Application>();
  return app;
}

void Application::setSceneDelegateFactory(
    std::function<std::shared_ptr<SceneDelegate>(const std::string& configuration)> factory) {
  sceneDelegateFactory_ = std::move(factory);
}

std::shared_ptr<Scene> Application::connectScene(const SceneConnectionOptions& options) {
  auto scene = Scene::init();
  // Without an application delegate the default configuration name is used.
  std::string configuration =
      delegate_ ? delegate_->configurationNameForConnectingScene(*this, options) : "Default Configuration";
  if (sceneDelegateFactory_) scene->setDelegate(sceneDelegateFactory_(configuration));
  scenes_.push_back(scene);
  // The delegate hears of the connection after the scene is listed in connectedScenes and before
  // it turns active.
  if (auto d = scene->delegate()) d->sceneWillConnectToSession(*scene, options);
  scene->setActivationState(SceneActivationState::ForegroundActive);
  didChange("connectedScenes");
  return scene;
}

void Application::disconnectScene(const std::shared_ptr<Scene>& scene) {
  auto it = std::find(scenes_.begin(), scenes_.end(), scene);
  // A scene that is not connected is ignored.
  if (it == scenes_.end()) return;
  scene->setActivationState(SceneActivationState::Background);
  if (auto d = scene->delegate()) d->sceneDidDisconnect(*scene);
  scenes_.erase(it);
  didChange("connectedScenes");
}

void Application::sceneDidEnterBackground() {
  for (const auto& scene : scenes_) {
    auto state = scene->activationState();
    // Any scene still in the foreground, active or inactive, keeps the program there, so the
    // notification goes out only when the last one leaves.
    if (state == SceneActivationState::ForegroundActive || state == SceneActivationState::ForegroundInactive) return;
  }
  base::NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification);
}

void Application::didFinishLaunching(const std::optional<base::URL>& file) {
  dispatch::checkMainThread("the program's start");
  base::Dictionary options;
  // Without a file the options dictionary is empty.
  if (file) options[UIApplicationLaunchOptionsURLKey] = base::Value(file->absoluteString());
  base::NotificationCenter::defaultCenter().post(UIApplicationDidFinishLaunchingNotification, nullptr, std::move(options));
}

void Application::willTerminate() {
  dispatch::checkMainThread("the program's end");
  base::NotificationCenter::defaultCenter().post(UIApplicationWillTerminateNotification);
}

void Application::registerWindow(const std::shared_ptr<Window>& window) {
  // Expired entries are pruned on each registration, and a window already listed is not added
  // twice.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& w : windows_) {
    if (w.lock() == window) return;
  }
  windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> result;
  for (const auto& w : windows_) {
    if (auto window = w.lock()) result.push_back(window);
  }
  // The stable sort keeps registration order among windows of equal level, so the key-window
  // search meets them in a fixed order.
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  return result;
}

std::shared_ptr<Window> Application::keyWindow() const {
  for (const auto& w : windows()) {
    if (w->isKeyWindow()) return w;
  }
  return nullptr;
}

bool Application::sendAction(const std::string& action, const std::shared_ptr<Responder>& target,
                             const std::shared_ptr<ModelObject>& sender) {
  dispatch::checkMainThread("an action");
  std::shared_ptr<Responder> start = target;
  // With no target the search starts at the key window's first responder, then the key window,
  // then the application itself.
  if (!start) {
    auto key = keyWindow();
    if (key) start = key->firstResponder();
    if (!start) start = key;
    if (!start) start = sharedAs<Responder>();
  }
  auto receiver = start->targetForAction(action, sender);
  // False both when no responder takes the action and when the receiver's performAction declines
  // it.
  return receiver && receiver->performAction(action, sender);
}

void Application::openURL(const base::URL& url, std::function<void(bool)> completion) {
  auto done = [completion = std::move(completion)](bool opened) {
    // The completion is always posted to the main loop, never run inside the opener's call;
    // without an opener it reports false.
    if (completion) dispatch::RunLoop::main().post([completion, opened] { completion(opened); });
  };
  if (urlOpener_) urlOpener_(url, done);
  else done(false);
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTask(const std::string&,
                                                                       std::function<void()> expirationHandler) {
  dispatch::checkMainThread("a background task");
  // Identifiers start at 1 and only grow, so kInvalidBackgroundTask (0) is never handed out.
  auto id = nextBackgroundTask_++;
  std::weak_ptr<Application> weak = sharedAs<Application>();
  auto timer = dispatch::RunLoop::main().schedule(kBackgroundTaskDeadline, [weak, id] {
    auto self = weak.lock();
    if (!self) return;
    auto it = self->backgroundTasks_.find(id);
    if (it == self->backgroundTasks_.end()) return;
    // The timer has fired, so its id is cleared and endBackgroundTask below does not cancel it;
    // the handler is moved out so it runs once.
    it->second.deadlineTimer = 0;
    if (auto expire = std::move(it->second.expirationHandler)) expire();
    self->endBackgroundTask(id);
  });
  backgroundTasks_[id] = {std::move(expirationHandler), timer};
  didChange("backgroundTaskCount");
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  auto it = backgroundTasks_.find(identifier);
  if (it == backgroundTasks_.end()) return;
  // Ending early cancels the deadline; an unknown or already ended identifier is ignored.
  if (it->second.deadlineTimer) dispatch::RunLoop::main().cancelTimer(it->second.deadlineTimer);
  backgroundTasks_.erase(it);
  didChange("backgroundTaskCount");
}

void Application::setUserInterfaceStyle(UserInterfaceStyle style) {
  // Windows recheck their traits only when setProperty reports a change.
  if (setProperty(style_, style, "userInterfaceStyle")) windowsTraitsMayHaveChanged();
}

void Application::setPreferredContentSizeCategory(ContentSizeCategory category) {
  if (setProperty(contentSize_, category, "preferredContentSizeCategory")) windowsTraitsMayHaveChanged();
}

void Application::windowsTraitsMayHaveChanged() {
  for (const auto& w : windows()) w->traitsMayHaveChanged();
}

TraitCollection Application::traitCollection() const {
  TraitCollection t;
  // Unspecified resolves to Light, so these traits always carry a concrete appearance.
  t.userInterfaceStyle = style_ == UserInterfaceStyle::Unspecified ? UserInterfaceStyle::Light : style_;
  t.preferredContentSizeCategory = contentSize_;
  t.displayScale = Screen::mainScreen()->scale();
  return t;
}

}  // namespace ui
