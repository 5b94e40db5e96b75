#pragma once
// The desktop's file chooser (GtkFileChooserNative: the portal's where the desktop runs one, else
// GTK's own dialog), shown over one of our windows without blocking the run loop. It answers once:
// the chosen local files, or none when the user cancelled or closed it.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gtk {

struct FileChooserFilter {
  std::string name;                    // what the chooser lists, "EPUB books"
  std::vector<std::string> suffixes;   // without the dot; matched without regard to case
  std::vector<std::string> mimeTypes;  // for a portal, which may match by type
};

class FileChooser {
 public:
  using Answer = std::function<void(const std::vector<std::filesystem::path>& files)>;

  FileChooser(GtkWindow* parent, GtkFileChooserAction action, const std::string& title, const std::string& acceptLabel);
  // Closes a chooser still shown; its answer never comes.
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  void addFilter(const FileChooserFilter& filter);
  void setSelectMultiple(bool multiple);
  // The name a saved file is offered under.
  void setCurrentName(const std::string& name);
  // Shows it; `answer` runs on a later turn, when the user is done (and may destroy this chooser).
  void show(Answer answer);
  bool isShown() const { return shown_; }

  // For tests: GTK's own dialog while it stands in for a portal; none otherwise.
  GtkWidget* fallbackDialog() const;

 private:
  static void responded(GtkNativeDialog* native, int response, gpointer self);

  GtkFileChooserNative* native_;
  GtkWindow* parent_;
  Answer answer_;
  bool shown_ = false;
};

}  // namespace gtk
