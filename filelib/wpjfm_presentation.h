#pragma once
// How the File library shows a screen of its own over another: in a navigation stack of its own, as a
// form sheet on a pad (the desktop is one) and in the default style elsewhere. Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/navigation_controller.h"

// Presents `root` from `presenter` and answers the stack it was put in.
std::shared_ptr<ui::NavigationController> WPJFMPresentInNavigationController(
    const std::shared_ptr<ui::ViewController>& presenter, const std::shared_ptr<ui::ViewController>& root, bool animated,
    std::function<void()> completion = nullptr);
