/*
 * Shows a busy indicator in a separate window at alert level: showAboveWindow builds that window
 * with a HUD controller as its root and makes it key, and dismiss hides it and drops it. The
 * controller's view tints the screen and holds a rounded blurred square with a large spinner,
 * recentred on each layout.
 */
#include "toolkit/ui/wpj_hud.h"

#include <mutex>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/visual_effect_view.h"

void WPJHudViewController::loadView() {
  auto view = ui::View::initWithFrame({});
  view->setBackgroundColor(ui::Color::blackColor().colorWithAlphaComponent(0.1));
  auto blur = ui::VisualEffectView::initWithEffect(ui::BlurEffectStyle::Prominent);
  blur->setCornerRadius(kCornerRadius);
  blur->setClipsToBounds(true);
  blur->setFrame({{0, 0}, {kSquareSide, kSquareSide}});
  auto spinner = ui::ActivityIndicator::initWithStyle(ui::ActivityIndicatorStyle::Large);
  spinner->startAnimating();
  blur->contentView()->addSubview(spinner);
  view->addSubview(blur);
  blur_ = blur;
  spinner_ = spinner;
  setView(view);
}

void WPJHudViewController::viewDidLayoutSubviews() {
  ui::Rect b = view()->bounds();
  blur_->setCenter({b.midX(), b.midY()});
  // The blur is laid out first so that its bounds are settled before the spinner is centred in
  // them.
  blur_->layoutIfNeeded();
  ui::Rect content = blur_->bounds();
  spinner_->setCenter({content.midX(), content.midY()});
}

WPJHud& WPJHud::sharedHud() {
  static WPJHud* hud = new WPJHud;  // never destroyed, like every shared instance
  return *hud;
}

void WPJHud::showAboveWindow(const std::shared_ptr<ui::Window>& window) {
  // Only one HUD window exists at a time: showing again dismisses the previous one.
  if (window_) dismiss();
  auto scene = window ? window->windowScene() : nullptr;
  // Without a scene the new window takes the given window's frame, or an empty frame when no
  // window is given.
  auto hud = scene ? ui::Window::initWithWindowScene(scene) : ui::Window::initWithFrame(window ? window->frame() : ui::Rect{});
  if (window) hud->setFrame(window->frame());
  hud->setWindowLevel(ui::Window::kLevelAlert);
  hud->setRootViewController(std::make_shared<WPJHudViewController>());
  hud->makeKeyAndVisible();
  window_ = hud;
}

void WPJHud::dismiss() {
  if (!window_) return;
  window_->resignKeyWindow();
  window_->setHidden(true);
  window_.reset();
}
