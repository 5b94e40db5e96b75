#pragma once
// The desktop's clipboard follows the model's general pasteboard: whatever Copy put there is offered
// to other programs (texts as text, a picture as a texture, addresses as a URI list and as text).
// Nothing in the program reads the clipboard back, so the mirror goes one way.
#include "platform/gtk/drawing.h"
#include "platform/ui/pasteboard.h"

namespace gtk {

class ClipboardMirror {
 public:
  // Offers the pasteboard's contents on the default display's clipboard.
  void pasteboardChanged(const ui::Pasteboard& pasteboard);

 private:
  Textures textures_;
};

}  // namespace gtk
