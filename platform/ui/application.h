#pragma once
// The program as the interface sees it: its windows in level order and the key window, its scenes,
// actions sent with no target, opening URLs with the desktop's handler, the background-task count
// that holds the program open, the idle-timer flag, and the desktop's appearance and text size.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/responder.h"
#include "platform/ui/scene.h"
#include "platform/ui/trait_collection.h"

namespace ui {

class Application;
class Window;

// Posted by the shared application, with no object, on the main thread: when every connected scene
// has gone to the background (a closed window's scene goes there before it disconnects), and when
// the program is about to end.
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// Posted once the program has started, before its first scene connects; a file it was started to
// open is under UIApplicationLaunchOptionsURLKey, as a URL string.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // The name of the configuration a connecting scene is made with.
  virtual std::string configurationNameForConnectingScene(Application& app, const SceneConnectionOptions& options) {
    return "Default Configuration";
  }
};

class Application : public Responder {
 public:
  using BackgroundTaskIdentifier = unsigned long;
  static constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;
  using URLOpener = std::function<void(const base::URL&, std::function<void(bool)>)>;

  static std::shared_ptr<Application> sharedApplication();
  Application() = default;

  std::string className() const override { return "UIApplication"; }

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  // Makes the delegate of each scene that connects (the configuration's delegate class).
  void setSceneDelegateFactory(std::function<std::shared_ptr<SceneDelegate>(const std::string& configuration)> factory);

  // Connects a new scene: asks the delegate for its configuration, gives it its scene delegate and
  // tells that delegate; then makes the scene active.
  std::shared_ptr<Scene> connectScene(const SceneConnectionOptions& options = {});
  void disconnectScene(const std::shared_ptr<Scene>& scene);
  const std::vector<std::shared_ptr<Scene>>& connectedScenes() const { return scenes_; }

  // Every window alive, lowest level first (windows of one level in the order they were made).
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const;

  // Sends the action to the target, or with none to the first responder of the key window that
  // answers it (then up the chain to the application). False when nobody answered.
  bool sendAction(const std::string& action, const std::shared_ptr<Responder>& target,
                  const std::shared_ptr<ModelObject>& sender);

  // The program has started: posts UIApplicationDidFinishLaunchingNotification, with the file when one is given.
  void didFinishLaunching(const std::optional<base::URL>& file = std::nullopt);
  // The program is about to end (the desktop's quit): posts UIApplicationWillTerminateNotification.
  void willTerminate();

  // Opens the URL with the desktop's default handler; the completion says whether it did.
  void openURL(const base::URL& url, std::function<void(bool)> completion = nullptr);
  void setURLOpener(URLOpener opener) { urlOpener_ = std::move(opener); }

  // Work that must finish before the program may end; the count holds it open, but not forever: a
  // task still open after kBackgroundTaskDeadline seconds has its expiration handler run and is ended.
  static constexpr double kBackgroundTaskDeadline = 30;
  BackgroundTaskIdentifier beginBackgroundTask(const std::string& name, std::function<void()> expirationHandler = nullptr);
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }

  // While set, the desktop is kept from idling (screen saver, suspend) while a window is active.
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { setProperty(idleTimerDisabled_, disabled, "idleTimerDisabled"); }

  // The desktop's appearance and text size (the presenter follows the desktop's settings).
  UserInterfaceStyle userInterfaceStyle() const { return style_; }
  void setUserInterfaceStyle(UserInterfaceStyle style);
  ContentSizeCategory preferredContentSizeCategory() const { return contentSize_; }
  void setPreferredContentSizeCategory(ContentSizeCategory category);
  // The traits of something shown in no window.
  TraitCollection traitCollection() const;

 private:
  friend class Window;
  friend class Scene;
  // A scene reached the background: the program is in the background once no connected scene is
  // in the foreground.
  void sceneDidEnterBackground();
  void registerWindow(const std::shared_ptr<Window>& window);
  void windowsTraitsMayHaveChanged();

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::function<std::shared_ptr<SceneDelegate>(const std::string&)> sceneDelegateFactory_;
  std::vector<std::shared_ptr<Scene>> scenes_;
  std::vector<std::weak_ptr<Window>> windows_;
  URLOpener urlOpener_;
  struct BackgroundTask {
    std::function<void()> expirationHandler;
    std::uint64_t deadlineTimer = 0;
  };
  std::map<BackgroundTaskIdentifier, BackgroundTask> backgroundTasks_;
  BackgroundTaskIdentifier nextBackgroundTask_ = 1;
  bool idleTimerDisabled_ = false;
  UserInterfaceStyle style_ = UserInterfaceStyle::Light;
  ContentSizeCategory contentSize_ = ContentSizeCategory::Large;
};

}  // namespace ui
