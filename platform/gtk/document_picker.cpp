/*
 * Turns a presented document picker into the desktop's file chooser. The picker is found among the
 * container's subviews, and its content types become the chooser's filters. The chooser answers
 * once, and its files become file URLs that either pick documents in the model or cancel the
 * picker. The mirror itself is an empty frame container that takes no pointer input.
 */
#include "platform/gtk/document_picker.h"

#include <algorithm>
#include <cctype>

#include "platform/base/url.h"
#include "platform/gtk/file_chooser.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"

namespace gtk {

namespace {

// Filter names are shown upper-cased, so an extension "epub" is listed as "EPUB".
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Every type the picker opens in one filter, shown first, then each type on its own.
std::vector<FileChooserFilter> filtersFor(const ui::DocumentPickerViewController& picker) {
  std::vector<FileChooserFilter> filters;
  FileChooserFilter all{"Books", {}, {}};
  for (const auto& type : picker.contentTypes()) {
    // A type with no extensions is named by its identifier, and its suffix list stays empty, so it
    // matches only by its MIME type.
    FileChooserFilter one{upper(type.extensions.empty() ? type.identifier : type.extensions.front()), type.extensions,
                          {type.mimeType}};
    all.suffixes.insert(all.suffixes.end(), one.suffixes.begin(), one.suffixes.end());
    all.mimeTypes.push_back(type.mimeType);
    filters.push_back(std::move(one));
  }
  // With a single type the combined filter would only repeat it. So it is added only for two or
  // more, and in front, so that it is the one first selected.
  if (filters.size() > 1) filters.insert(filters.begin(), std::move(all));
  return filters;
}

}  // namespace

std::shared_ptr<ui::DocumentPickerViewController> documentPickerIn(const ui::View& container) {
  // Only a transition view holds a presented picker; any other container yields none.
  if (container.className() != "UITransitionView") return nullptr;
  for (const auto& subview : container.subviews()) {
    if (auto picker = std::dynamic_pointer_cast<ui::DocumentPickerViewController>(subview->viewController()))
      return picker;
  }
  return nullptr;
}

DocumentPickerMirror::DocumentPickerMirror(const std::shared_ptr<ui::View>& container, GtkWindow* parent)
    : Mirror(newFrameContainer()),
      chooser_(std::make_unique<FileChooser>(parent, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open")) {
  auto picker = documentPickerIn(*container);
  for (const auto& filter : filtersFor(*picker)) chooser_->addFilter(filter);
  chooser_->setSelectMultiple(picker->allowsMultipleSelection());
  // The picker is held weakly: if the model drops it before the user answers, the answer is
  // ignored.
  std::weak_ptr<ui::DocumentPickerViewController> weak = picker;
  chooser_->show([weak](const std::vector<std::filesystem::path>& files) {
    auto picker = weak.lock();
    if (!picker) return;
    std::vector<base::URL> urls;
    for (const auto& file : files) urls.push_back(base::URL::fileURLWithPath(file.string()));
    // An empty list cancels the picker. That happens when the user cancels, and also when every
    // chosen file had no local path.
    if (urls.empty())
      picker->cancel();
    else
      picker->pickDocumentsAtURLs(urls);
  });
  // The frame takes no pointer events, so clicks reach what lies under it.
  gtk_widget_set_can_target(widget(), FALSE);
}

// The model took the picker away: a chooser still shown closes without an answer.
DocumentPickerMirror::~DocumentPickerMirror() = default;

}  // namespace gtk
