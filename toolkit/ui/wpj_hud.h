#pragma once
// The process's one activity HUD: a spinner on a blurred square in a window of its own, above every
// other window, shown while a backup or restore runs and while the image gallery is prepared.
#include <memory>

#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

// The root controller of the HUD's window: a 96 pt blurred square with a large spinner, centred on
// a slightly dimmed backdrop that keeps touches from the windows below.
class WPJHudViewController : public ui::ViewController {
 public:
  static constexpr double kSquareSide = 96;
  static constexpr double kCornerRadius = 20;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<ui::View> blur_;
  std::shared_ptr<ui::View> spinner_;
};

class WPJHud {
 public:
  // Made at the first call, whichever thread races to it.
  static WPJHud& sharedHud();
  WPJHud() = default;

  // The HUD's window while it is shown.
  const std::shared_ptr<ui::Window>& window() const { return window_; }
  // Replaces a HUD already shown: a new key window at the alert level on the window's scene.
  void showAboveWindow(const std::shared_ptr<ui::Window>& window);
  // Hides and drops the window, without animation; nothing when none is shown.
  void dismiss();

 private:
  std::shared_ptr<ui::Window> window_;
};
