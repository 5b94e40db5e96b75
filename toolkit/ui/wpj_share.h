#pragma once
// The share sheet of the toolkit's screens: the items in a popover anchored at what was tapped.
#include <memory>
#include <vector>

#include "platform/ui/activity_view_controller.h"
#include "platform/ui/view_controller.h"

// Presents, animated, a share request for the items from the controller, anchored at the sender (a
// bar item or a view). Nothing happens without items.
void wpj_presentShareSheet(const std::shared_ptr<ui::ViewController>& presenter, std::vector<ui::ActivityItem> items,
                           const std::shared_ptr<ui::ModelObject>& sender);
