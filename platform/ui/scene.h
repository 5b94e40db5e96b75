#pragma once
// A scene: one instance of the program's interface, owning its windows, with an activation state
// and a delegate told of connection, activation, backgrounding and handed-in URLs.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/responder.h"

namespace ui {

class Scene;
class Window;

enum class SceneActivationState { Unattached = -1, ForegroundActive = 0, ForegroundInactive = 1, Background = 2 };

struct SceneConnectionOptions {
  // Files handed to the program as it started (the command line, "open with").
  std::vector<base::URL> URLContexts;
};

class SceneDelegate {
 public:
  virtual ~SceneDelegate() = default;
  virtual void sceneWillConnectToSession(Scene& scene, const SceneConnectionOptions& options) {}
  virtual void sceneDidDisconnect(Scene& scene) {}
  virtual void sceneWillEnterForeground(Scene& scene) {}
  virtual void sceneDidBecomeActive(Scene& scene) {}
  virtual void sceneWillResignActive(Scene& scene) {}
  virtual void sceneDidEnterBackground(Scene& scene) {}
  // Files handed to the running program.
  virtual void sceneOpenURLContexts(Scene& scene, const std::vector<base::URL>& URLContexts) {}
};

class Scene : public Responder {
 public:
  static std::shared_ptr<Scene> init();
  Scene() = default;

  std::string className() const override { return "UIWindowScene"; }

  // The scene's windows, lowest level first.
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const;

  std::shared_ptr<SceneDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<SceneDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { setProperty(title_, std::move(title), "title"); }

  SceneActivationState activationState() const { return state_; }
  // Moves to the state, telling the delegate of each step on the way (background → inactive →
  // active and back).
  void setActivationState(SceneActivationState state);
  // Tells the delegate of files handed to the running program.
  void openURLContexts(const std::vector<base::URL>& URLContexts);
  // The desktop hands files to the program (its command line, "open with"): each is copied into a
  // folder of its own in the incoming folder, so that the user's file stays where it is, and the
  // copies go to the delegate as URL contexts. A file that cannot be copied is left out.
  void handInFiles(const std::vector<base::URL>& files);

  std::shared_ptr<Responder> nextResponder() const override;

 private:
  friend class Window;
  void addWindow(const std::shared_ptr<Window>& window);
  void removeWindow(const Window* window);

  std::vector<std::weak_ptr<Window>> windows_;
  std::shared_ptr<SceneDelegate> delegate_;
  std::string title_;
  SceneActivationState state_ = SceneActivationState::Unattached;
};

}  // namespace ui
