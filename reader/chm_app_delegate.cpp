/*
 * Installs a new CHMAppDelegate and a factory giving every connecting scene a new
 * CHMSceneDelegate, whatever the configuration name.
 */
#include "reader/chm_app_delegate.h"

#include "reader/chm_scene_delegate.h"

bool CHMAppDelegate::applicationDidFinishLaunching(ui::Application& application) {
  application.setDelegate(std::make_shared<CHMAppDelegate>());
  application.setSceneDelegateFactory(
      [](const std::string&) -> std::shared_ptr<ui::SceneDelegate> { return std::make_shared<CHMSceneDelegate>(); });
  return true;
}
