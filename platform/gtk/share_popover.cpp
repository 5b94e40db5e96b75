/*
 * Builds a share popover's content: for each activity the request offers, a flat button bound to
 * an action of a "share" group inserted on the popover, then the given rest widget, hidden.
 * Activating an action looks up the request through a weak pointer and returns if it is gone,
 * dismissed or a dialog already runs. Copy fills the pasteboard and finishes at once, while Save
 * As and Open With first hide the popover, then finish the request when their dialog or write
 * ends. State is shared through object data on the popover: the running flag, the button list read
 * by shareTitles and shareButton, and the save chooser.
 */
#include "platform/gtk/share_popover.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <variant>

#include "platform/gtk/file_chooser.h"
#include "platform/gtk/mirror.h"
#include "platform/ui/pasteboard.h"

namespace gtk {

namespace {

// Object-data keys on the popover; the buttons and chooser entries are freed by their destroy
// notifies when the popover goes.
constexpr const char* kRunningKey = "tomelet-share-running";
constexpr const char* kButtonsKey = "tomelet-share-buttons";
constexpr const char* kChooserKey = "tomelet-share-chooser";

using ui::ActivityType;
using Request = std::weak_ptr<ui::ActivityViewController>;

struct Activity {
  ActivityType type;
  const char* action;
  const char* title;
};
// Buttons appear in this order, and each action name becomes "share.<action>" on its button.
constexpr Activity kActivities[] = {
    {ActivityType::Copy, "copy", "Copy"},
    {ActivityType::SaveToFile, "save-as", "Save As…"},
    {ActivityType::OpenWith, "open-with", "Open With…"},
};

// Only file URLs count; web addresses are skipped, and an empty list gives nullopt.
std::optional<base::URL> firstFile(const std::vector<ui::ActivityItem>& items) {
  for (const auto& item : items) {
    if (const auto* url = std::get_if<base::URL>(&item); url && url->isFileURL()) return *url;
  }
  return std::nullopt;
}

std::shared_ptr<ui::Image> firstPicture(const std::vector<ui::ActivityItem>& items) {
  // A null image pointer is skipped like any non-image item.
  for (const auto& item : items) {
    if (const auto* image = std::get_if<std::shared_ptr<ui::Image>>(&item); image && *image) return *image;
  }
  return nullptr;
}

// The pasteboard holds one kind at a time: a picture when there is one, else the texts (addresses
// written out among them), else the addresses themselves.
void copyItems(const std::vector<ui::ActivityItem>& items) {
  auto pasteboard = ui::Pasteboard::generalPasteboard();
  if (auto picture = firstPicture(items)) {
    pasteboard->setImage(picture);
    return;
  }
  std::string text;
  bool anyText = false;
  std::vector<base::URL> urls;
  // Texts and URLs are joined by newlines, none added after one that already ends in one: "a", URL
  // x, "b\n", "c" gives "a\nx\nb\nc"; other items give an empty part and no separator.
  for (const auto& item : items) {
    std::string part;
    if (const auto* string = std::get_if<std::string>(&item)) {
      part = *string;
      anyText = true;
    } else if (const auto* url = std::get_if<base::URL>(&item)) {
      urls.push_back(*url);
      part = url->absoluteString();
    }
    if (!text.empty() && !part.empty() && text.back() != '\n') text += '\n';
    text += part;
  }
  // The URLs go in as a list only when every usable item was a URL; with neither, the pasteboard
  // is left untouched.
  if (anyText)
    pasteboard->setString(text);
  else if (!urls.empty())
    pasteboard->setURLs(urls);
}

// A request already destroyed is not told anything.
void finish(const Request& weak, ActivityType type, bool completed) {
  if (auto request = weak.lock()) request->finishWithActivity(type, completed);
}

// The popover goes out of sight while the dialog is up; the request ends when the dialog does.
void hideWhileRunning(GtkWidget* popover) {
  // Set before the popdown so that isRunningActivity already reports true while the popover
  // closes.
  g_object_set_data(G_OBJECT(popover), kRunningKey, GINT_TO_POINTER(1));
  ReconcileScope scope;
  gtk_popover_popdown(GTK_POPOVER(popover));
}

GtkWindow* windowOf(GtkWidget* popover) {
  GtkRoot* root = gtk_widget_get_root(popover);
  // Null when the popover is not inside a GtkWindow; the dialogs then open with no parent.
  return GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

struct Writing {
  Request request;
  bool picture;  // written from bytes, else a copy of a file
};

// Whether the write went through decides whether the activity completed.
void wrote(GObject* source, GAsyncResult* result, gpointer data) {
  // Owns the Writing allocated when the operation started, so it is freed on every path; picture
  // picks the finish call matching the operation begun.
  std::unique_ptr<Writing> writing(static_cast<Writing*>(data));
  GError* error = nullptr;
  bool done = writing->picture ? g_file_replace_contents_finish(G_FILE(source), result, nullptr, &error)
                               : g_file_copy_finish(G_FILE(source), result, &error);
  if (error) g_error_free(error);
  finish(writing->request, ActivityType::SaveToFile, done);
}

void saveAs(GtkWidget* popover, const std::shared_ptr<ui::ActivityViewController>& request) {
  auto file = firstFile(request->activityItems());
  // A file wins over a picture; the picture is looked up only when no file URL exists.
  auto picture = file ? nullptr : firstPicture(request->activityItems());
  // With nothing to save the request is left open and the popover stays as it is.
  if (!file && !picture) return;
  // A file "/books/x.epub" is offered as "x.epub".
  std::string name = file ? std::filesystem::path(file->path()).filename().string() : "Picture.png";
  Request weak = request;
  hideWhileRunning(popover);
  // The popover holds the chooser: a request that goes closes its dialog too.
  auto* chooser = new FileChooser(windowOf(popover), GTK_FILE_CHOOSER_ACTION_SAVE, "Save As", "_Save");
  // Storing under the same key destroys any earlier chooser, so at most one save dialog belongs to
  // a popover.
  g_object_set_data_full(G_OBJECT(popover), kChooserKey, chooser, +[](gpointer c) { delete static_cast<FileChooser*>(c); });
  chooser->setCurrentName(name);
  // The callback holds only the weak request, so an open dialog does not keep the request alive;
  // an empty choice counts as cancelled.
  chooser->show([weak, file, picture](const std::vector<std::filesystem::path>& chosen) {
    if (chosen.empty()) return finish(weak, ActivityType::SaveToFile, false);
    GFile* target = g_file_new_for_path(chosen.front().c_str());
    if (file) {
      GFile* source = g_file_new_for_path(file->path().c_str());
      // Replacing was confirmed in the dialog; a book may be large, so GIO copies it off the loop.
      g_file_copy_async(source, target, G_FILE_COPY_OVERWRITE, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr, wrote,
                        new Writing{weak, false});
      g_object_unref(source);
    } else if (auto png = picture->PNGRepresentation()) {
      // g_bytes_new copies the PNG, and the async call keeps its own reference, so both may be
      // released right after.
      GBytes* bytes = g_bytes_new(png->data(), png->size());
      g_file_replace_contents_bytes_async(target, bytes, nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr,
                                          wrote, new Writing{weak, true});
      g_bytes_unref(bytes);
    } else {
      // PNG encoding failed: the save is reported as not completed.
      finish(weak, ActivityType::SaveToFile, false);
    }
    g_object_unref(target);
  });
}

void openWith(GtkWidget* popover, const std::shared_ptr<ui::ActivityViewController>& request) {
  auto file = firstFile(request->activityItems());
  if (!file) return;
  GFile* gfile = g_file_new_for_path(file->path().c_str());
  GtkWidget* dialog = gtk_app_chooser_dialog_new(windowOf(popover), GTK_DIALOG_MODAL, gfile);
  hideWhileRunning(popover);
  g_signal_connect_data(
      dialog, "response", asCallback(+[](GtkDialog* dialog, int response, gpointer data) {
        // Copied out first, because destroying the dialog may free the data this closure owns.
        Request weak = *static_cast<Request*>(data);
        bool launched = false;
        if (response == GTK_RESPONSE_OK) {
          if (GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog))) {
            // The file stored on the dialog below; the dialog owns that reference, so it lives as
            // long as the dialog.
            GFile* file = G_FILE(g_object_get_data(G_OBJECT(dialog), "tomelet-file"));
            // A one-element list built on the stack, enough for the launch call.
            GList files{file, nullptr, nullptr};
            GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(dialog)));
            // launched stays false on cancel, with no app chosen, or when the launch fails.
            launched = g_app_info_launch(app, &files, G_APP_LAUNCH_CONTEXT(context), nullptr);
            g_object_unref(context);
            g_object_unref(app);
          }
        }
        gtk_window_destroy(GTK_WINDOW(dialog));
        finish(weak, ActivityType::OpenWith, launched);
      }),
      new Request(request), +[](gpointer data, GClosure*) { delete static_cast<Request*>(data); }, GConnectFlags(0));
  g_object_set_data_full(G_OBJECT(dialog), "tomelet-file", gfile, g_object_unref);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Freed by the handler's destroy notify when the action goes.
struct ActionData {
  GtkWidget* popover;  // the action group lives on the popover, so the popover outlives it
  Request request;
  ActivityType type;
};

void activated(GSimpleAction*, GVariant*, gpointer data) {
  const auto& action = *static_cast<ActionData*>(data);
  auto request = action.request.lock();
  // Ignores clicks while a dialog from this popover runs or the request is ending, so no second
  // dialog opens.
  if (!request || isRunningActivity(action.popover) || request->isBeingDismissed()) return;
  switch (action.type) {
    case ActivityType::Copy:
      copyItems(request->activityItems());
      // Copying needs no dialog, so the request finishes at once.
      request->finishWithActivity(ActivityType::Copy, true);
      break;
    case ActivityType::SaveToFile:
      saveAs(action.popover, request);
      break;
    case ActivityType::OpenWith:
      openWith(action.popover, request);
      break;
  }
}

}  // namespace

GtkWidget* makeShareContent(GtkWidget* popover, const std::shared_ptr<ui::ActivityViewController>& request,
                            GtkWidget* rest) {
  GSimpleActionGroup* group = g_simple_action_group_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_margin_top(box, 6);
  gtk_widget_set_margin_bottom(box, 6);
  // Owned by the popover through kButtonsKey; later lookups read buttons from it.
  auto* buttons = new std::vector<GtkWidget*>;
  auto offered = request->availableActivities();
  for (const auto& activity : kActivities) {
    // An activity not offered gets neither an action nor a button.
    if (std::find(offered.begin(), offered.end(), activity.type) == offered.end()) continue;
    GSimpleAction* action = g_simple_action_new(activity.action, nullptr);
    g_signal_connect_data(action, "activate", G_CALLBACK(activated), new ActionData{popover, request, activity.type},
                          +[](gpointer data, GClosure*) { delete static_cast<ActionData*>(data); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
    g_object_unref(action);
    GtkWidget* button = gtk_button_new_with_label(activity.title);
    gtk_widget_add_css_class(button, "flat");
    gtk_label_set_xalign(GTK_LABEL(gtk_button_get_child(GTK_BUTTON(button))), 0);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), (std::string("share.") + activity.action).c_str());
    gtk_box_append(GTK_BOX(box), button);
    buttons->push_back(button);
  }
  gtk_widget_insert_action_group(popover, "share", G_ACTION_GROUP(group));
  // The popover holds the group now; its actions live as long as it does.
  g_object_unref(group);
  g_object_set_data_full(G_OBJECT(popover), kButtonsKey, buttons,
                         +[](gpointer data) { delete static_cast<std::vector<GtkWidget*>*>(data); });
  // Hidden here and placed after the buttons.
  gtk_widget_set_visible(rest, FALSE);
  gtk_box_append(GTK_BOX(box), rest);
  return box;
}

bool isRunningActivity(GtkWidget* popover) {
  // Reads 0 when the flag was never set.
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(popover), kRunningKey)) != 0;
}

std::vector<std::string> shareTitles(GtkWidget* popover) {
  std::vector<std::string> titles;
  // Empty when makeShareContent never ran on this popover; otherwise titles follow kActivities
  // order.
  if (auto* buttons = static_cast<std::vector<GtkWidget*>*>(g_object_get_data(G_OBJECT(popover), kButtonsKey))) {
    for (GtkWidget* button : *buttons) titles.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
  }
  return titles;
}

GtkWidget* shareButton(GtkWidget* popover, const std::string& title) {
  if (auto* buttons = static_cast<std::vector<GtkWidget*>*>(g_object_get_data(G_OBJECT(popover), kButtonsKey))) {
    for (GtkWidget* button : *buttons) {
      if (title == gtk_button_get_label(GTK_BUTTON(button))) return button;
    }
  }
  // No button carries that exact title.
  return nullptr;
}

}  // namespace gtk
