/*
 * Runs a controller's lifecycle: it loads the root view on first use, tracks appearance through
 * paired begin and end transitions that cascade to child controllers whose views sit inside its
 * own, and keeps the parent/child and presenting/presented links. present and dismiss set those
 * links, install or uninstall presentation controllers, and close the appearance transitions in
 * the completion of an animate call, whose duration is zero when not animated. A presentation
 * asked of a presenter that is mid-dismissal is stored in presentAfterDismissal_ and replayed once
 * finishDismissal is done. Traits flow from the parent, else the presenting controller, else the
 * window, else the application, with the override style applied last.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
// How long a presentation or dismissal takes when animated.
constexpr double kTransitionDuration = 0.3;

// Posts the task to the main run loop instead of calling it here; an empty function posts nothing.
void later(std::function<void()> task) {
  if (task) dispatch::RunLoop::main().post(std::move(task));
}
}  // namespace

std::shared_ptr<ViewController> ViewController::init() { return std::make_shared<ViewController>(); }

ViewController::ViewController() = default;

// Clears the view's link back to this controller, since the view can outlive it through its
// superview.
ViewController::~ViewController() {
  if (view_) view_->viewController_.reset();
}

// --- the view

std::shared_ptr<View> ViewController::view() {
  // loadView may be overridden; when it leaves no view, a zero-frame plain view is installed.
  // viewDidLoad runs only on this branch, so after setView(nullptr) the next call loads and calls
  // it again.
  if (!view_) {
    loadView();
    if (!view_) setView(View::initWithFrame({}));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // Setting the same view sends no change; otherwise the old view loses its back-link before the
  // new one gains it.
  if (view_ == view) return;
  if (view_) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = sharedAs<ViewController>();
  didChange("view");
}

void ViewController::loadView() { setView(View::initWithFrame({})); }

// --- appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  if (isAppearing) {
    // Repeated begins are ignored and return before the cascade, so children are not told twice.
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    loadViewIfNeeded();
    appearance_ = AppearanceState::Appearing;
    transitionAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
    transitionAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // Iterates a copy because the callbacks may add or remove children; only children whose views
  // lie inside this view take part.
  auto children = children_;
  for (const auto& child : children) {
    if (child->view_ && view_ && child->view_->isDescendantOfView(view_.get())) {
      child->beginAppearanceTransition(isAppearing, animated);
    }
  }
}

// An end with no pending begin does nothing; the animated flag saved at begin is reused. Children
// that were skipped at begin return at once here.
void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(transitionAnimated_);
  } else {
    return;
  }
  auto children = children_;
  for (const auto& child : children) child->endAppearanceTransition();
}

void ViewController::viewDidMoveToWindow(bool inWindow) {
  auto parent = parentViewController();
  // Acts only under an appeared parent: a child view entering a window from Disappeared runs a
  // full unanimated Appearing→Appeared pass, and leaving runs the reverse.
  if (!parent || parent->appearance_ != AppearanceState::Appeared) return;
  if (inWindow && appearance_ == AppearanceState::Disappeared) {
    beginAppearanceTransition(true, false);
    endAppearanceTransition();
  } else if (!inWindow && appearance_ == AppearanceState::Appeared) {
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
  }
}

// --- children

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  // Null, self and an existing child are ignored; willMoveToParentViewController is called before
  // the child leaves its old parent's list.
  if (!child || child.get() == this) return;
  auto self = sharedAs<ViewController>();
  if (child->parentViewController() == self) return;
  child->willMoveToParentViewController(self);
  if (auto old = child->parentViewController()) {
    auto& siblings = old->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  }
  children_.push_back(child);
  child->parent_ = self;
  didChange("childViewControllers");
}

void ViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  auto self = sharedAs<ViewController>();
  auto& siblings = parent->children_;
  // The parent is notified of the change before didMoveToParentViewController(nullptr) runs.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent_.reset();
  parent->didChange("childViewControllers");
  didMoveToParentViewController(nullptr);
}

// --- title, items, editing

void ViewController::setTitle(std::string title) {
  // The title reaches the navigation item (made if absent) but the tab bar item only when one
  // already exists.
  navigationItem()->setTitle(title);
  if (tabBarItem_) tabBarItem_->setTitle(title);
  setProperty(title_, std::move(title), "title");
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
  // Made on first use from the current title.
  if (!tabBarItem_) tabBarItem_ = TabBarItem::initWithTitle(title_, nullptr, 0);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) { setProperty(tabBarItem_, std::move(item), "tabBarItem"); }

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>();
  return navigationItem_;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  setProperty(toolbarItems_, std::move(items), "toolbarItems");
}

void ViewController::setEditing(bool editing, bool animated) {
  // setProperty answers false when the value is unchanged, so the button is only restyled on a
  // real change, and only if it was already made.
  if (!setProperty(editing_, editing, "editing")) return;
  if (editButtonItem_) {
    editButtonItem_->setTitle(editing ? "Done" : "Edit");
    editButtonItem_->setStyle(editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain);
  }
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
  if (!editButtonItem_) {
    // A weak capture keeps the button's action from holding the controller that holds the button;
    // each tap toggles editing, animated.
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    editButtonItem_ = BarButtonItem::initWithTitle(
        editing_ ? "Done" : "Edit", editing_ ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain,
        TargetAction::callback([weak](const std::shared_ptr<ModelObject>&) {
          if (auto self = weak.lock()) self->setEditing(!self->isEditing(), true);
        }));
  }
  return editButtonItem_;
}

void ViewController::setPreferredContentSize(Size size) {
  if (!setProperty(preferredContentSize_, size, "preferredContentSize")) return;
  // Relays out only a presentation that is currently installed in a container view.
  if (presentationController_ && presentationController_->containerView()) presentationController_->layoutPresentation();
}

// --- presentation

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
  if (modalStyle_ == style) return;
  modalStyle_ = style;
  // A presentation controller of the old kind is made again at the next presentation.
  if (presentationController_ && !presentationController_->containerView()) presentationController_.reset();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // A child without its own presented controller reports its nearest ancestor's, and likewise for
  // presentingViewController below.
  if (presented_) return presented_;
  if (auto parent = parentViewController()) return parent->presentedViewController();
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  if (auto presenting = presenting_.lock()) return presenting;
  if (auto parent = parentViewController()) return parent->presentingViewController();
  return nullptr;
}

std::shared_ptr<PresentationController> ViewController::presentationController() {
  bool popover = modalStyle_ == ModalPresentationStyle::Popover;
  bool isPopover = std::dynamic_pointer_cast<PopoverPresentationController>(presentationController_) != nullptr;
  // Rebuilt when the style moved between popover and non-popover, but only while not installed; an
  // installed controller is kept until it is uninstalled.
  if (!presentationController_ || (popover != isPopover && !presentationController_->containerView())) {
    auto self = sharedAs<ViewController>();
    if (popover) presentationController_ = std::make_shared<PopoverPresentationController>(self);
    else presentationController_ = std::make_shared<PresentationController>(self);
  }
  return presentationController_;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
  if (modalStyle_ != ModalPresentationStyle::Popover) return nullptr;
  return std::dynamic_pointer_cast<PopoverPresentationController>(presentationController());
}

std::shared_ptr<ViewController> ViewController::presentationContextFor(ModalPresentationStyle style) {
  auto context = sharedAs<ViewController>();
  // For CurrentContext styles the nearest controller from here up that defines a context wins;
  // otherwise, or if none does, the topmost ancestor. Example: child C in N in R, N defining:
  // CurrentContext gives N, FullScreen gives R.
  bool current = style == ModalPresentationStyle::CurrentContext || style == ModalPresentationStyle::OverCurrentContext;
  for (auto c = context; c; c = c->parentViewController()) {
    if (current && c->definesPresentationContext_) return c;
    context = c;
  }
  return context;
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  dispatch::checkMainThread("a presentation");
  // Refuses null, self, and a controller already presented by anyone.
  if (!controller || controller.get() == this || controller->presentingViewController()) return;
  auto presenter = presentationContextFor(controller->modalPresentationStyle());
  // Only one presentation can wait; a second one reaches the next check and is dropped because the
  // presenter is still being dismissed. The weak capture lets the waiting call lapse if this
  // controller is freed.
  if (presenter->beingDismissed_ && !presenter->presentAfterDismissal_) {
    std::weak_ptr<ViewController> weakSelf = sharedAs<ViewController>();
    presenter->presentAfterDismissal_ = [weakSelf, controller, animated, completion = std::move(completion)]() mutable {
      if (auto self = weakSelf.lock()) self->present(controller, animated, std::move(completion));
    };
    return;
  }
  // One presented controller per presenter; without a window nothing happens and the completion is
  // not called.
  if (presenter->presented_ || presenter->beingDismissed_) return;
  auto window = presenter->isViewLoaded() ? presenter->view()->window() : nullptr;
  if (!window) return;

  auto pc = controller->presentationController();
  // The window's traits may adapt a popover to another style; the delegate is prepared only when
  // it is still shown as a popover.
  ModalPresentationStyle shown = pc->adaptivePresentationStyle(window->traitCollection());
  if (auto popover = std::dynamic_pointer_cast<PopoverPresentationController>(pc);
      popover && shown == ModalPresentationStyle::Popover) {
    if (auto d = popover->delegate()) d->prepareForPopoverPresentation(*popover);
  }
  // Links are set and observers told before installation, so the presentation controller can
  // already follow them.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  presenter->didChange("presentedViewController");
  pc->installInWindow(window, presenter, shown);
  // Whether the presenter disappears depends on the presentation covering it.
  bool covers = pc->coversPresenter();
  controller->beginAppearanceTransition(true, animated);
  if (covers) presenter->beginAppearanceTransition(false, animated);
  // Pushed after linking, so the presented view takes its traits through presentingViewController.
  controller->view()->updateTraitsIfNeeded();

  std::weak_ptr<ViewController> weakPresented = controller, weakPresenter = presenter;
  animate(animated ? kTransitionDuration : 0, nullptr,
          [weakPresented, weakPresenter, covers, completion = std::move(completion)](bool) {
            // Presenter and presented are weak here; the completion runs even if both are gone.
            auto presented = weakPresented.lock();
            if (presented) {
              presented->beingPresented_ = false;
              presented->endAppearanceTransition();
            }
            if (auto presenter = weakPresenter.lock(); presenter && covers) presenter->endAppearanceTransition();
            if (completion) completion();
          });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  dispatch::checkMainThread("a dismissal");
  // The presenter is this controller or its nearest ancestor that presents something, else whoever
  // presents this one. Example: R presents A, A presents B: dismiss on A removes only B; dismiss
  // on B also removes B.
  auto presenter = sharedAs<ViewController>();
  while (presenter && !presenter->presented_) presenter = presenter->parentViewController();
  if (!presenter) presenter = presentingViewController();
  // Nothing presented or a dismissal under way: the completion still runs, on a later run-loop
  // turn.
  if (!presenter || !presenter->presented_ || presenter->beingDismissed_) {
    later(std::move(completion));
    return;
  }
  // Everything presented above the presenter goes, topmost first.
  std::vector<std::shared_ptr<ViewController>> chain;
  // Inserting at the front orders the chain topmost first: R→A→B→C gives C, B, A.
  for (auto p = presenter->presented_; p; p = p->presented_) chain.insert(chain.begin(), p);
  presenter->beingDismissed_ = true;
  // Only the first presented controller's presentation decides whether the presenter reappears.
  bool reappears = presenter->presented_->presentationController()->coversPresenter();
  for (const auto& p : chain) {
    p->beingDismissed_ = true;
    p->beginAppearanceTransition(false, animated);
  }
  if (reappears) presenter->beginAppearanceTransition(true, animated);
  std::weak_ptr<ViewController> weakPresenter = presenter;
  animate(animated ? kTransitionDuration : 0, nullptr,
          [weakPresenter, chain, reappears, completion = std::move(completion)](bool) {
            auto presenter = weakPresenter.lock();
            // With the presenter gone no links are cleared, but the completion still runs.
            if (!presenter) {
              if (completion) completion();
              return;
            }
            presenter->finishDismissal(chain, reappears, completion);
          });
}

void ViewController::finishDismissal(const std::vector<std::shared_ptr<ViewController>>& chain, bool presenterReappears,
                                     std::function<void()> completion) {
  // Each controller in the chain is uninstalled, unlinked and ended, topmost first.
  for (const auto& p : chain) {
    if (p->presentationController_) p->presentationController_->uninstall();
    p->presented_.reset();
    p->presenting_.reset();
    p->beingDismissed_ = false;
    p->endAppearanceTransition();
  }
  presented_.reset();
  beingDismissed_ = false;
  didChange("presentedViewController");
  if (presenterReappears) endAppearanceTransition();
  if (completion) completion();
  // std::exchange empties the slot before the stored presentation runs, after the completion, so
  // it sees no dismissal in progress.
  if (auto waiting = std::exchange(presentAfterDismissal_, nullptr)) waiting();
}

// --- traits

TraitCollection ViewController::traitCollection() const {
  TraitCollection base;
  // A parent outranks a presenter, which outranks the window; the application is the last
  // fallback.
  if (auto parent = parentViewController()) base = parent->traitCollection();
  else if (auto presenting = presentingViewController()) base = presenting->traitCollection();
  else if (auto window = view_ ? view_->window() : nullptr) base = window->traitCollection();
  else base = Application::sharedApplication()->traitCollection();
  return base.withStyle(overrideStyle_);
}

void ViewController::setOverrideUserInterfaceStyle(UserInterfaceStyle style) {
  if (!setProperty(overrideStyle_, style, "overrideUserInterfaceStyle")) return;
  // Re-delivers traits to this view's subtree and to the presented view, which inherits them.
  if (view_) view_->updateTraitsIfNeeded();
  if (presented_ && presented_->view_) presented_->view_->updateTraitsIfNeeded();
}

void ViewController::updateTraitsIfNeeded() {
  TraitCollection now = traitCollection();
  // The first call always delivers, with no previous traits; later ones deliver only when the
  // traits differ.
  if (deliveredTraits_ && *deliveredTraits_ == now) return;
  auto previous = deliveredTraits_;
  deliveredTraits_ = now;
  traitCollectionDidChange(previous);
}

// --- responder chain

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // Order: the root view's superview, then the parent, the presenting controller, and finally the
  // window.
  if (view_) {
    if (auto superview = view_->superview()) return superview;
  }
  if (auto parent = parentViewController()) return parent;
  if (auto presenting = presentingViewController()) return presenting;
  if (view_) return view_->window();
  return nullptr;
}

std::shared_ptr<Window> ViewController::responderWindow() const { return view_ ? view_->window() : nullptr; }

}  // namespace ui
