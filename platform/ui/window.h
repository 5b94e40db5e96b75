#pragma once
// A top-level window: the root of a view hierarchy, with a root controller, a level that orders it
// among the windows, key status, the first responder, and the containers of presented controllers.
// Input arrives through the simulate... calls (from tests, or from the presenter's real events).
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

class Scene;
class Screen;
class ViewController;

class Window : public View {
 public:
  static constexpr double kLevelNormal = 0;
  static constexpr double kLevelStatusBar = 1000;
  static constexpr double kLevelAlert = 2000;

  static std::shared_ptr<Window> initWithFrame(Rect frame);
  // A window on the scene, as large as the screen.
  static std::shared_ptr<Window> initWithWindowScene(const std::shared_ptr<Scene>& scene);
  explicit Window(Rect frame = {});
  ~Window() override;

  std::string className() const override { return "UIWindow"; }
  std::shared_ptr<Window> window() const override;

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level);

  std::shared_ptr<Scene> windowScene() const { return scene_.lock(); }
  void setWindowScene(const std::shared_ptr<Scene>& scene);
  std::shared_ptr<Screen> screen() const;

  // Shows the window (a window starts hidden) and makes it the key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  void resignKeyWindow();
  bool isKeyWindow() const { return key_; }
  void setHidden(bool hidden) override;

  // The desktop has no notch or home bar: the insets are 0 unless a test or the presenter sets them.
  EdgeInsets windowSafeAreaInsets() const { return safeAreaInsets_; }
  void setWindowSafeAreaInsets(EdgeInsets insets);

  // The window's own interface style, over the application's (Unspecified: follow it).
  UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style);
  TraitCollection traitCollection() const override;

  std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
  // Resigns the current first responder and records the new one (none clears it); Responder's
  // becomeFirstResponder and resignFirstResponder come here.
  bool makeFirstResponder(const std::shared_ptr<Responder>& responder);
  // The first responder asked to be it again: its keyboard is given back to it (the presenter's).
  void firstResponderAskedAgain() { didChange("firstResponder"); }

  std::shared_ptr<Responder> nextResponder() const override;
  std::shared_ptr<Window> responderWindow() const override { return window(); }

  void layoutSubviews() override;

  // Input: a finger put down, moved and lifted at points in window coordinates. The touch goes to
  // the view hit at touch-down until it lifts. Answers the touched view (none when nothing was hit).
  std::shared_ptr<View> simulateTouchDown(Point point);
  void simulateTouchMoved(Point point);
  void simulateTouchUp(Point point);
  std::shared_ptr<View> simulateTap(Point point);
  // Two fingers pinching about the point: the first pinch recogniser of the view hit there or of its
  // ancestors (a zooming scroll view's own counts) goes through the whole gesture. Answers whether one did.
  bool simulatePinch(Point center, double scale);

 protected:
  void traitsMayHaveChanged();

 private:
  friend class Application;
  void setKey(bool key);

  std::shared_ptr<ViewController> rootViewController_;
  double windowLevel_ = kLevelNormal;
  std::weak_ptr<Scene> scene_;
  bool key_ = false;
  EdgeInsets safeAreaInsets_;
  UserInterfaceStyle overrideStyle_ = UserInterfaceStyle::Unspecified;
  std::weak_ptr<Responder> firstResponder_;
  std::shared_ptr<View> touched_;
  // The recognisers of the touched view and its ancestors, innermost first.
  std::vector<std::shared_ptr<GestureRecognizer>> touchedRecognizers_;
};

}  // namespace ui
