/*
 * Starts GTK and libadwaita at most once, using the user's locale for everything except numbers,
 * which keep the C form.
 */
#include "platform/gtk/gtk_init.h"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <clocale>

namespace gtk {

void ensureGtk() {
  if (!startGtk()) gtk_init();  // stops with GTK's own message
}

bool startGtk() {
  if (gtk_is_initialized()) return true;
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (!gtk_init_check()) return false;
  adw_init();
  return true;
}

}  // namespace gtk
