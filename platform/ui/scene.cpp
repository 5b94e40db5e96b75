/*
 * Scene answers windows() by filtering the shared application's window list for windows whose
 * scene is this one, so the private windows_ list is not what it reports. Window keeps windows_ up
 * to date through addWindow and removeWindow. Activation moves one rank at a time, and observers
 * of "activationState" hear each step. Files handed in are copied into the incoming folder and
 * then sent to the delegate as URL contexts. The application is the next responder.
 */
#include "platform/ui/scene.h"

#include <algorithm>

#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace ui {

std::shared_ptr<Scene> Scene::init() { return std::make_shared<Scene>(); }

// The order follows the application's list; windows_ is not consulted.
std::vector<std::shared_ptr<Window>> Scene::windows() const {
  std::vector<std::shared_ptr<Window>> result;
  for (const auto& w : Application::sharedApplication()->windows()) {
    if (w->windowScene().get() == this) result.push_back(w);
  }
  return result;
}

std::shared_ptr<Window> Scene::keyWindow() const {
  for (const auto& w : windows()) {
    if (w->isKeyWindow()) return w;
  }
  return nullptr;
}

void Scene::addWindow(const std::shared_ptr<Window>& window) { windows_.push_back(window); }

void Scene::removeWindow(const Window* window) {
  // Expired entries are dropped on every removal, so windows that are gone do not pile up.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const auto& w) { return w.expired() || w.lock().get() == window; }),
                 windows_.end());
}

void Scene::setActivationState(SceneActivationState state) {
  // The platform's path: background ↔ inactive ↔ active, one step at a time.
  auto rank = [](SceneActivationState s) {
    switch (s) {
      case SceneActivationState::ForegroundActive: return 2;
      case SceneActivationState::ForegroundInactive: return 1;
      default: return 0;
    }
  };
  // For example, going from Background to ForegroundActive takes two turns. The first calls
  // sceneWillEnterForeground and then sets Inactive; the second sets Active and then calls
  // sceneDidBecomeActive. Each turn sends its own didChange.
  while (state_ != state) {
    // The copy keeps the delegate alive through the callbacks even if one of them replaces it.
    auto d = delegate_;
    int from = rank(state_), to = rank(state);
    // Unattached and Background both rank 0, so attaching moves straight to Background with no
    // delegate call.
    if (state_ == SceneActivationState::Unattached && state == SceneActivationState::Background) {
      state_ = state;
    } else if (from < to) {
      if (from == 0) {
        if (d) d->sceneWillEnterForeground(*this);
        state_ = SceneActivationState::ForegroundInactive;
      } else {
        state_ = SceneActivationState::ForegroundActive;
        if (d) d->sceneDidBecomeActive(*this);
      }
    } else if (from > to) {
      if (from == 2) {
        if (d) d->sceneWillResignActive(*this);
        state_ = SceneActivationState::ForegroundInactive;
      } else {
        state_ = SceneActivationState::Background;
        if (d) d->sceneDidEnterBackground(*this);
        // The application hears of it only after the delegate does.
        Application::sharedApplication()->sceneDidEnterBackground();
      }
    } else {
      // An example is Background back to Unattached, which takes no delegate call.
      state_ = state;  // unattached and background rank alike
    }
    didChange("activationState");
  }
}

void Scene::openURLContexts(const std::vector<base::URL>& URLContexts) {
  // An empty list reaches no delegate, and neither does a list whose files all failed to copy.
  if (delegate_ && !URLContexts.empty()) delegate_->sceneOpenURLContexts(*this, URLContexts);
}

void Scene::handInFiles(const std::vector<base::URL>& files) {
  std::vector<base::URL> copies;
  for (const auto& file : files) {
    if (!file.isFileURL()) continue;
    if (auto copy = base::files::copyIntoFolderOfItsOwn(file.path(), base::AppPaths::incoming()))
      copies.push_back(base::URL::fileURLWithPath(copy->string()));
  }
  openURLContexts(copies);
}

std::shared_ptr<Responder> Scene::nextResponder() const { return Application::sharedApplication(); }

}  // namespace ui
