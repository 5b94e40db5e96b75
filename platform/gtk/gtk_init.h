#pragma once
namespace gtk {

// Starts GTK and libadwaita once per process. Numbers keep the C locale's form (a decimal point),
// which the program's formats, the CSS and the page scripts rely on; everything else follows the
// user's locale.
void ensureGtk();
// The same, answering false instead of stopping the program when no display can be opened.
bool startGtk();

}  // namespace gtk
