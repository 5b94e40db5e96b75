#pragma once
// The program's application delegate: it keeps nothing of its own; every scene is made with the
// "Default Configuration", whose delegate is a CHMSceneDelegate.
#include <memory>
#include <string>

#include "platform/ui/application.h"

class CHMAppDelegate : public ui::ApplicationDelegate {
 public:
  // Gives the application this delegate and the scene delegates' factory; answers success.
  static bool applicationDidFinishLaunching(ui::Application& application);

  std::string configurationNameForConnectingScene(ui::Application&, const ui::SceneConnectionOptions&) override {
    return "Default Configuration";
  }
};
