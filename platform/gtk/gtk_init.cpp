#include "platform/gtk/gtk_init.h"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <clocale>

namespace gtk {

void ensureGtk() {
  if (gtk_is_initialized()) return;
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  gtk_init();
  adw_init();
}

}  // namespace gtk
