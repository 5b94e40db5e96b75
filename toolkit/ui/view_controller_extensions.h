#pragma once
// The toolkit's helpers on screen controllers, scroll views and responders: placeholder children
// that cover the visible area, the controller that defines a presentation context, whether a screen
// is shown in a popover (and with an arrow), the current first responder, and moving a scroll view without telling its
// delegate.
#include <memory>

#include "platform/ui/responder.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/target_action.h"
#include "platform/ui/view_controller.h"

// Adds the child over the parent's visible area as its topmost view; nothing when it is a child already.
void wpj_addPlaceholderViewController(const std::shared_ptr<ui::ViewController>& parent,
                                      const std::shared_ptr<ui::ViewController>& child);
void wpj_removePlaceholderViewController(const std::shared_ptr<ui::ViewController>& parent,
                                         const std::shared_ptr<ui::ViewController>& child);
// The controller or its nearest ancestor that defines a presentation context, else its window's root.
std::shared_ptr<ui::ViewController> wpj_viewControllerDefinedPresentationContext(
    const std::shared_ptr<ui::ViewController>& controller);
// Whether some superview of the controller's view is a popover's ("popover" in its class name, any case).
bool wpj_isInsidePopoverController(const std::shared_ptr<ui::ViewController>& controller);
// The controller or its nearest ancestor that was presented; none when neither was.
std::shared_ptr<ui::ViewController> wpj_presentedAncestor(const std::shared_ptr<ui::ViewController>& controller);
// Screens that may show full screen in a compact width: unless the controller (or the container
// presented around it) shows as a popover with an arrow, the left item of its navigation item is the
// Close item doing `close`; otherwise there is no left item.
void wpj_updateCloseItem(const std::shared_ptr<ui::ViewController>& controller, ui::TargetAction close);
// The responder that has the focus in the key window; none when nothing has it.
std::shared_ptr<ui::Responder> wpj_firstResponder();
// Sets the bounds origin (keeping the size) so that the delegate hears of no scroll.
void wpj_setContentOffsetWithoutTriggeringScrollViewDidScroll(ui::ScrollView& scrollView, ui::Point offset);
