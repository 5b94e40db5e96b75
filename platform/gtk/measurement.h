#pragma once
namespace gtk {

// The program's measurers: text laid out in GTK's own Pango context (so a label sized to fit its
// text is never ellipsized on screen), and controls measured as the widgets that show them.
void installMeasurers();
// Back to the model's own measurers.
void resetMeasurers();

}  // namespace gtk
