/*
 * Wraps GtkFileChooserNative as a modal chooser that is shown without blocking. show stores the
 * answer and shows the dialog; the "response" handler gathers the local paths of the accepted
 * files and runs the answer once. The destructor disconnects the handler before hiding, so a
 * chooser destroyed while shown never answers. fallbackDialog searches the toplevel windows for
 * GTK's own chooser dialog that is transient for the parent.
 */
#include "platform/gtk/file_chooser.h"

#include <utility>

namespace gtk {

FileChooser::FileChooser(GtkWindow* parent, GtkFileChooserAction action, const std::string& title,
                         const std::string& acceptLabel)
    : native_(gtk_file_chooser_native_new(title.c_str(), parent, action, acceptLabel.c_str(), nullptr)),
      parent_(parent) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native_), TRUE);
  // `this` is the handler's data, so the handler must be disconnected before the object goes.
  g_signal_connect(native_, "response", G_CALLBACK(responded), this);
}

FileChooser::~FileChooser() {
  // Disconnected first, so hiding a shown chooser cannot run a response against an object being
  // destroyed.
  g_signal_handlers_disconnect_by_data(native_, this);
  if (shown_) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(native_));
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native_));
  g_object_unref(native_);
}

void FileChooser::addFilter(const FileChooserFilter& filter) {
  GtkFileFilter* gtkFilter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
  for (const auto& suffix : filter.suffixes) gtk_file_filter_add_suffix(gtkFilter, suffix.c_str());
  for (const auto& type : filter.mimeTypes) gtk_file_filter_add_mime_type(gtkFilter, type.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(native_), gtkFilter);
  g_object_unref(gtkFilter);
}

void FileChooser::setSelectMultiple(bool multiple) {
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(native_), multiple);
}

void FileChooser::setCurrentName(const std::string& name) {
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native_), name.c_str());
}

void FileChooser::show(Answer answer) {
  answer_ = std::move(answer);
  shown_ = true;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native_));
}

void FileChooser::responded(GtkNativeDialog* native, int response, gpointer data) {
  auto* self = static_cast<FileChooser*>(data);
  std::vector<std::filesystem::path> files;
  // Any response but accept, such as cancel or closing the window, answers with no files.
  if (response == GTK_RESPONSE_ACCEPT) {
    GListModel* chosen = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(native));
    for (guint i = 0, n = g_list_model_get_n_items(chosen); i < n; ++i) {
      // g_list_model_get_item returns a new reference, released after the path is read.
      auto* file = G_FILE(g_list_model_get_item(chosen, i));
      // Only files on this machine's file system can be read or copied by path.
      if (char* path = g_file_get_path(file)) {
        files.emplace_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_object_unref(chosen);
  }
  self->shown_ = false;
  // The answer may end this chooser: nothing of it is touched after.
  Answer answer = std::exchange(self->answer_, nullptr);
  if (answer) answer(files);
}

GtkWidget* FileChooser::fallbackDialog() const {
  if (!shown_) return nullptr;
  GListModel* toplevels = gtk_window_get_toplevels();
  GtkWidget* found = nullptr;
  for (guint i = 0, n = g_list_model_get_n_items(toplevels); i < n && !found; ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    // Only a visible GTK chooser dialog transient for our parent counts; a portal shows no such
    // window in our process.
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_window_get_transient_for(window) == parent_ &&
        gtk_widget_get_visible(GTK_WIDGET(window)))
      found = GTK_WIDGET(window);
    g_object_unref(window);
  }
  return found;
}

}  // namespace gtk
