#pragma once
// Sheets and popovers lie above the window's own content, on an elevated level: in the dark style
// the system backgrounds there are a lighter grey than the black window under them, so that a sheet
// stands out from what it covers.
#include "platform/ui/color.h"

namespace ui {

class View;

// Whether the view is shown in a form or page sheet or in a popover.
bool isOnElevatedLevel(const View& view);
// The colour as the view shows it: resolved against its traits, the system backgrounds lighter on
// an elevated level in the dark style.
Color resolvedColorInView(const Color& color, const View& view);

}  // namespace ui
