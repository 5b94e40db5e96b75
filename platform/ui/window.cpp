/*
 * Manages a top-level window: it registers with the application, puts its root controller's view
 * beneath the other subviews and drives that controller's appearance on show, hide and
 * replacement. Hiding the key window hands key status to another shown window. Traits come from
 * the application plus the window's size classes and the screen's scale. Appearance transitions
 * begin at once and end on a later run-loop turn; that end is posted through a weak pointer, so a
 * controller freed meanwhile gets no end call. A simulated touch keeps its hit view and enabled
 * recognisers from touch-down to touch-up.
 */
#include "platform/ui/window.h"

#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scene.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

std::shared_ptr<Window> Window::initWithFrame(Rect frame) {
  auto window = std::make_shared<Window>(frame);
  Application::sharedApplication()->registerWindow(window);
  return window;
}

std::shared_ptr<Window> Window::initWithWindowScene(const std::shared_ptr<Scene>& scene) {
  auto window = initWithFrame(Screen::mainScreen()->bounds());
  window->setWindowScene(scene);
  return window;
}

// Calling View::setHidden directly, not the override, keeps construction free of key-window and
// appearance work.
Window::Window(Rect frame) : View(frame) { View::setHidden(true); }

Window::~Window() = default;

std::shared_ptr<Window> Window::window() const { return std::const_pointer_cast<Window>(sharedAs<Window>()); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the same controller again causes no appearance calls.
  if (controller == rootViewController_) return;
  bool visible = !isHidden();
  auto old = rootViewController_;
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    // The old view is removed only if it is loaded and still a subview of this window;
    // isViewLoaded avoids loading it just to remove it.
    if (old->isViewLoaded() && old->view()->superview().get() == this) old->view()->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  rootViewController_ = std::move(controller);
  didChange("rootViewController");
  if (!rootViewController_) return;
  // view() loads the view on first use.
  auto view = rootViewController_->view();
  view->setFrame(bounds());
  // Index 0 keeps the root view beneath the containers of presented controllers.
  insertSubviewAtIndex(view, 0);
  if (visible) {
    rootViewController_->beginAppearanceTransition(true, false);
    std::weak_ptr<ViewController> weak = rootViewController_;
    dispatch::RunLoop::main().post([weak] {
      if (auto c = weak.lock()) c->endAppearanceTransition();
    });
  }
}

void Window::setWindowLevel(double level) { setProperty(windowLevel_, level, "windowLevel"); }

void Window::setWindowScene(const std::shared_ptr<Scene>& scene) {
  auto old = scene_.lock();
  // The same scene again is a no-op; otherwise the old scene drops this window before the new one
  // adds it.
  if (old == scene) return;
  if (old) old->removeWindow(this);
  scene_ = scene;
  if (scene) scene->addWindow(sharedAs<Window>());
  didChange("windowScene");
}

std::shared_ptr<Screen> Window::screen() const { return Screen::mainScreen(); }

void Window::makeKeyAndVisible() {
  Application::sharedApplication()->registerWindow(sharedAs<Window>());
  setHidden(false);
  makeKeyWindow();
}

void Window::setHidden(bool hidden) {
  // An unchanged state returns early, so no unpaired appearance transition begins.
  if (hidden == isHidden()) return;
  View::setHidden(hidden);
  if (hidden) {
    if (key_) resignKeyWindow();
    // As on the platform, the topmost window still shown takes the keyboard when none has it.
    auto app = Application::sharedApplication();
    if (!app->keyWindow()) {
      auto windows = app->windows();
      // The search runs from the back of the application's window list and skips this window and
      // hidden ones.
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->get() != this && !(*it)->isHidden()) {
          (*it)->makeKeyWindow();
          break;
        }
      }
    }
  }
  auto root = rootViewController_;
  if (!root) return;
  root->beginAppearanceTransition(!hidden, false);
  if (!hidden) {
    // Showing refreshes traits and layout, since size or style may have changed while hidden.
    updateTraitsIfNeeded();
    setNeedsLayout();
  }
  std::weak_ptr<ViewController> weak = root;
  dispatch::RunLoop::main().post([weak] {
    if (auto c = weak.lock()) c->endAppearanceTransition();
  });
}

void Window::makeKeyWindow() {
  if (key_) return;
  auto app = Application::sharedApplication();
  // The previous key window resigns first, so at most these two exchange key status.
  if (auto previous = app->keyWindow(); previous && previous.get() != this) previous->resignKeyWindow();
  setKey(true);
}

void Window::resignKeyWindow() { setKey(false); }

void Window::setKey(bool key) { setProperty(key_, key, "keyWindow"); }

void Window::setWindowSafeAreaInsets(EdgeInsets insets) {
  // When setProperty reports no change, no relayout happens.
  if (!setProperty(safeAreaInsets_, insets, "safeAreaInsets")) return;
  // Every view's safe area follows: lay the whole hierarchy out again.
  std::function<void(View&)> mark = [&](View& v) {
    v.setNeedsLayout();
    for (const auto& s : v.subviews()) mark(*s);
  };
  mark(*this);
}

void Window::setOverrideUserInterfaceStyle(UserInterfaceStyle style) {
  if (setProperty(overrideStyle_, style, "overrideUserInterfaceStyle")) traitsMayHaveChanged();
}

TraitCollection Window::traitCollection() const {
  TraitCollection t = Application::sharedApplication()->traitCollection();
  // Size classes follow this window's bounds, so a resize can change them.
  t.horizontalSizeClass = TraitCollection::horizontalSizeClassForWidth(bounds().width());
  t.verticalSizeClass = TraitCollection::verticalSizeClassForHeight(bounds().height());
  t.displayScale = screen()->scale();
  return t.withStyle(overrideStyle_);
}

void Window::traitsMayHaveChanged() { updateTraitsIfNeeded(); }

bool Window::makeFirstResponder(const std::shared_ptr<Responder>& responder) {
  auto current = firstResponder();
  // Asking for the current responder again answers true without a change notification.
  if (current == responder) return true;
  // A current responder that refuses to resign blocks the change and answers false.
  if (current && !current->canResignFirstResponder()) return false;
  firstResponder_ = responder;
  didChange("firstResponder");
  return true;
}

std::shared_ptr<Responder> Window::nextResponder() const {
  // The responder chain continues to the scene, or the application when there is none.
  if (auto scene = windowScene()) return scene;
  return Application::sharedApplication();
}

void Window::layoutSubviews() {
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    auto view = rootViewController_->view();
    // The root view is resized only while it is still this window's subview.
    if (view->superview().get() == this) view->setFrame(bounds());
  }
  // The containers of presented controllers cover the window and place their content.
  for (const auto& view : subviews()) {
    if (rootViewController_ && view == rootViewController_->viewIfLoaded()) continue;
    if (view->className() == "UITransitionView") view->setNeedsLayout();
  }
  // Every layout pass checks traits, because new bounds may change the size classes.
  traitsMayHaveChanged();
}

// --- input

std::shared_ptr<View> Window::simulateTouchDown(Point point) {
  // Layout runs first so the hit test sees current frames.
  layoutIfNeeded();
  touched_ = hitTest(point);
  touchedRecognizers_.clear();
  for (auto view = touched_; view; view = view->superview()) {
    for (const auto& recognizer : view->gestureRecognizers()) {
      if (recognizer->isEnabled()) touchedRecognizers_.push_back(recognizer);
    }
  }
  if (!touched_) return nullptr;
  Touch touch{sharedAs<Window>(), touched_, point};
  // Iterating a copy keeps a recogniser that changes the list from invalidating the loop.
  for (const auto& recognizer : std::vector(touchedRecognizers_)) recognizer->touchesBegan(touch);
  touched_->touchesBegan(touch);
  return touched_;
}

void Window::simulateTouchMoved(Point point) {
  auto view = touched_;
  if (!view) return;
  Touch touch{sharedAs<Window>(), view, point};
  for (const auto& recognizer : std::vector(touchedRecognizers_)) recognizer->touchesMoved(touch);
  view->touchesMoved(touch);
}

void Window::simulateTouchUp(Point point) {
  // The touch state is moved out and cleared before dispatch, so a handler that starts a new touch
  // does not have it wiped.
  auto view = std::move(touched_);
  auto recognizers = std::move(touchedRecognizers_);
  touched_.reset();
  touchedRecognizers_.clear();
  if (!view) return;
  Touch touch{sharedAs<Window>(), view, point};
  for (const auto& recognizer : recognizers) recognizer->touchesEnded(touch);
  view->touchesEnded(touch);
}

bool Window::simulatePinch(Point center, double scale) {
  layoutIfNeeded();
  for (auto view = hitTest(center); view; view = view->superview()) {
    auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
    for (const auto& recognizer : view->gestureRecognizers()) {
      auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(recognizer);
      // A scroll view's own pinch recogniser is skipped here; any other pinch recogniser on the
      // same view wins over zooming.
      if (pinch && pinch->isEnabled() && !(scroll && scroll->isOwnPinch(pinch.get()))) {
        pinch->simulatePinch(center, scale);
        return true;
      }
    }
    // The scroll view's own recogniser is used only when it can zoom.
    if (scroll && scroll->canZoom()) {
      scroll->pinchGestureRecognizer()->simulatePinch(center, scale);
      return true;
    }
  }
  return false;
}

std::shared_ptr<View> Window::simulateTap(Point point) {
  // A tap is a touch-down then touch-up at one point, answering the view hit at touch-down.
  auto view = simulateTouchDown(point);
  simulateTouchUp(point);
  return view;
}

}  // namespace ui
