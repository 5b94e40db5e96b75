/*
 * Builds the picker request and settles it. Picked URLs are filtered and, for a copying picker,
 * copied into the incoming folder. After the dismissal the delegate hears either the picked list
 * or a cancel. The default delegate splits a list into one call per file.
 */
#include "platform/ui/document_picker_view_controller.h"

#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"

namespace ui {

void DocumentPickerDelegate::documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController& picker,
                                                                  const std::vector<base::URL>& urls) {
  for (const auto& url : urls) documentPickerDidPickDocumentAtURL(picker, url);
}

std::optional<DocumentPickerViewController::ContentType> DocumentPickerViewController::contentTypeWithIdentifier(
    const std::string& identifier) {
  // Only these identifiers are known; any other answers none, so contentTypes() leaves it out.
  static const ContentType known[] = {
      {"com.microsoft.chm-archive", {"chm"}, "application/vnd.ms-htmlhelp"},
      {"org.idpf.epub-container", {"epub"}, "application/epub+zip"},
      {"public.zip-archive", {"zip"}, "application/zip"},
  };
  for (const auto& type : known)
    if (type.identifier == identifier) return type;
  return std::nullopt;
}

std::shared_ptr<DocumentPickerViewController> DocumentPickerViewController::initForOpeningContentTypes(
    std::vector<std::string> contentTypes, bool asCopy) {
  return std::make_shared<DocumentPickerViewController>(std::move(contentTypes), asCopy);
}

DocumentPickerViewController::DocumentPickerViewController(std::vector<std::string> contentTypes, bool asCopy)
    : identifiers_(std::move(contentTypes)), asCopy_(asCopy) {
  setModalPresentationStyle(ModalPresentationStyle::FormSheet);
}

std::vector<DocumentPickerViewController::ContentType> DocumentPickerViewController::contentTypes() const {
  std::vector<ContentType> types;
  for (const auto& identifier : identifiers_)
    if (auto type = contentTypeWithIdentifier(identifier)) types.push_back(std::move(*type));
  return types;
}

void DocumentPickerViewController::pickDocumentsAtURLs(const std::vector<base::URL>& urls) {
  std::vector<base::URL> picked;
  for (const auto& url : urls) {
    // URLs that are not file URLs are skipped. Without multiple selection only the first URL that
    // makes it into the list is kept: two file URLs give one pick. A failed copy adds nothing, so
    // a later file can still take the single place.
    if (!url.isFileURL() || (!allowsMultipleSelection_ && !picked.empty())) continue;
    if (!asCopy_) {
      picked.push_back(url);
    } else if (auto copy = base::files::copyIntoFolderOfItsOwn(url.path(), base::AppPaths::incoming())) {
      picked.push_back(base::URL::fileURLWithPath(copy->string()));
    }
  }
  // The closure keeps the picker alive until the delegate is told. The delegate is read only once
  // the dismissal completes, so whichever delegate is set at that moment is the one told.
  auto self = sharedAs<DocumentPickerViewController>();
  dismiss(true, [self, picked] {
    auto d = self->delegate();
    if (!d) return;
    if (picked.empty()) d->documentPickerWasCancelled(*self);
    else d->documentPickerDidPickDocumentsAtURLs(*self, picked);
  });
}

void DocumentPickerViewController::cancel() { pickDocumentsAtURLs({}); }

}  // namespace ui
