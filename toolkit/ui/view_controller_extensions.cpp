/*
 * Walks the controller and view trees: placeholder children are added and removed with the
 * containment calls in order, and the presentation context and presented ancestor are found by
 * climbing parents. The close item depends on the popover arrow, and other helpers read the key
 * window's first responder or set a scroll view's bounds directly.
 */
#include "toolkit/ui/view_controller_extensions.h"

#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/window.h"

void wpj_addPlaceholderViewController(const std::shared_ptr<ui::ViewController>& parent,
                                      const std::shared_ptr<ui::ViewController>& child) {
  // A missing parent or child, or a child already under this parent, changes nothing, so repeated
  // calls add it once.
  if (!parent || !child || child->parentViewController() == parent) return;
  // Containment order: add the child, add its view, then tell it that it moved; the removal below
  // runs these steps in reverse.
  parent->addChildViewController(child);
  auto host = parent->view();
  ui::Rect frame = host->bounds();
  // Over a scroll view the child covers what is visible, wherever it is scrolled to.
  if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(host)) frame.origin = {0, scroll->contentOffset().y};
  child->view()->setFrame(frame);
  // It keeps covering the receiver's view when that is sized again (a window's resize).
  child->view()->setAutoresizingMask(ui::View::AutoresizingFlexibleWidth | ui::View::AutoresizingFlexibleHeight);
  host->addSubview(child->view());
  child->didMoveToParentViewController(parent);
}

void wpj_removePlaceholderViewController(const std::shared_ptr<ui::ViewController>& parent,
                                         const std::shared_ptr<ui::ViewController>& child) {
  if (!child) return;
  // Reverse order: announce the move, detach the view only when it is loaded, then leave the
  // parent.
  child->willMoveToParentViewController(nullptr);
  if (child->isViewLoaded()) child->view()->removeFromSuperview();
  child->removeFromParentViewController();
}

std::shared_ptr<ui::ViewController> wpj_viewControllerDefinedPresentationContext(
    const std::shared_ptr<ui::ViewController>& controller) {
  // The walk starts with the controller itself; the window's root is used only when nothing in the
  // chain defines a context.
  for (auto c = controller; c; c = c->parentViewController()) {
    if (c->definesPresentationContext()) return c;
  }
  // Without a loaded view there is no window to ask, so the answer is none.
  auto window = controller && controller->isViewLoaded() ? controller->view()->window() : nullptr;
  return window ? window->rootViewController() : nullptr;
}

bool wpj_isInsidePopoverController(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller || !controller->isViewLoaded()) return false;
  for (auto v = controller->view()->superview(); v; v = v->superview()) {
    if (base::lowercased(v->className()).find("popover") != std::string::npos) return true;
  }
  return false;
}

std::shared_ptr<ui::ViewController> wpj_presentedAncestor(const std::shared_ptr<ui::ViewController>& controller) {
  // A presented controller is the root of its containers: it has no parent.
  auto root = controller;
  while (root && root->parentViewController()) root = root->parentViewController();
  // Only the outermost container is checked for a presenting controller.
  return root && root->presentingViewController() ? root : nullptr;
}

namespace {

bool isShownInPopoverWithArrow(const std::shared_ptr<ui::ViewController>& controller) {
  auto presented = wpj_presentedAncestor(controller);
  auto popover = presented ? presented->popoverPresentationController() : nullptr;
  // An unknown arrow direction counts as no arrow, so such a popover still gets the Close item.
  return popover && popover->arrowDirection() != ui::PopoverArrowDirectionUnknown;
}

}  // namespace

void wpj_updateCloseItem(const std::shared_ptr<ui::ViewController>& controller, ui::TargetAction close) {
  if (!controller) return;
  std::shared_ptr<ui::BarButtonItem> item;
  if (!isShownInPopoverWithArrow(controller))
    item = ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Close, std::move(close));
  // A null item clears the left item, so a later call removes a Close item that an earlier call
  // set.
  controller->navigationItem()->setLeftBarButtonItem(item);
}

std::shared_ptr<ui::Responder> wpj_firstResponder() {
  auto key = ui::Application::sharedApplication()->keyWindow();
  return key ? key->firstResponder() : nullptr;
}

void wpj_setContentOffsetWithoutTriggeringScrollViewDidScroll(ui::ScrollView& scrollView, ui::Point offset) {
  // Only the origin changes; the size comes from the current bounds.
  ui::Rect bounds = scrollView.bounds();
  bounds.origin = offset;
  scrollView.setBounds(bounds);
}
