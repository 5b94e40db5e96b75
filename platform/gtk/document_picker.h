#pragma once
// A presented document picker as the desktop shows it: no sheet in the window, the desktop's file
// chooser over it, limited to the picker's types. Choosing files picks them in the model (which
// copies them for the picker's delegate); cancelling or closing the chooser cancels the picker.
#include <memory>

#include "platform/gtk/mirror.h"
#include "platform/ui/document_picker_view_controller.h"

namespace gtk {

// The presentation container that holds a document picker; none for any other view.
std::shared_ptr<ui::DocumentPickerViewController> documentPickerIn(const ui::View& container);

// An invisible stand-in in the window; the chooser, shown over `parent`, is the node's.
GtkWidget* makeDocumentPicker(Node& node, const std::shared_ptr<ui::View>& container, GtkWindow* parent);
// The model took the picker away: a chooser still shown closes without an answer.
void releaseDocumentPicker(Node& node);

}  // namespace gtk
