#pragma once
// A presented document picker as the desktop shows it (DocumentPickerMirror in mirrors.h): no sheet
// in the window, the desktop's file chooser over it, limited to the picker's types. Choosing files
// picks them in the model (which copies them for the picker's delegate); cancelling or closing the
// chooser cancels the picker.
#include <memory>

#include "platform/ui/document_picker_view_controller.h"

namespace gtk {

// The presentation container that holds a document picker; none for any other view.
std::shared_ptr<ui::DocumentPickerViewController> documentPickerIn(const ui::View& container);

}  // namespace gtk
