#pragma once
// The document picker as a request: the content types to offer, whether the program gets copies, and
// the delegate told of what was picked. The presenter answers it with the desktop's file chooser
// limited to those types; tests answer it themselves. Picked files are copied, never moved: each
// copy lies in a folder of its own in the program's incoming folder, so the user's file stays where
// it is and no copy can be taken for another's.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/view_controller.h"

namespace ui {

class DocumentPickerViewController;

class DocumentPickerDelegate {
 public:
  virtual ~DocumentPickerDelegate() = default;
  // Told once per picked file by default.
  virtual void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController& picker,
                                                    const std::vector<base::URL>& urls);
  virtual void documentPickerDidPickDocumentAtURL(DocumentPickerViewController&, const base::URL&) {}
  virtual void documentPickerWasCancelled(DocumentPickerViewController&) {}
};

class DocumentPickerViewController : public ViewController {
 public:
  struct ContentType {
    std::string identifier;               // "org.idpf.epub-container"
    std::vector<std::string> extensions;  // without the dot, lower case
    std::string mimeType;
  };
  // What the desktop knows of a type identifier; none for one it does not know.
  static std::optional<ContentType> contentTypeWithIdentifier(const std::string& identifier);

  static std::shared_ptr<DocumentPickerViewController> initForOpeningContentTypes(std::vector<std::string> contentTypes,
                                                                                  bool asCopy);
  DocumentPickerViewController(std::vector<std::string> contentTypes, bool asCopy);
  std::string className() const override { return "UIDocumentPickerViewController"; }

  // The identifiers asked for; the known ones with their extensions and MIME types.
  const std::vector<std::string>& contentTypeIdentifiers() const { return identifiers_; }
  std::vector<ContentType> contentTypes() const;
  bool asCopy() const { return asCopy_; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  std::shared_ptr<DocumentPickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<DocumentPickerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The user picked files: the picker is dismissed, then the delegate is told of them (of their
  // copies, which it may move; a file that cannot be copied is left out, and nothing left is a cancel).
  void pickDocumentsAtURLs(const std::vector<base::URL>& urls);
  // The user gave up: the picker is dismissed, then the delegate is told.
  void cancel();

 private:
  std::vector<std::string> identifiers_;
  bool asCopy_;
  bool allowsMultipleSelection_ = false;
  std::weak_ptr<DocumentPickerDelegate> delegate_;
};

}  // namespace ui
