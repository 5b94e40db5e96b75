#pragma once
// The Reader's records in the File library's store: the book record CHMFile (a kind of WPJFMFile),
// and the page positions kept per book, highlights (CHMAnnotation) and bookmarks (CHMBookmark).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filelib/wpjfm_file.h"
#include "platform/ui/color.h"
#include "reader/chm_read_position.h"
#include "toolkit/model/wpj_dom_text_range.h"

class CHMAnnotation;
class CHMBookmark;

// Tells the store which classes to make for the Reader's entities; call once before the first fetch
// (the look-ups below do it themselves).
void CHMRegisterRecordClasses();

class CHMFile : public WPJFMFile {
 public:
  static constexpr const char* kEntityName = "CHMFile";
  static std::shared_ptr<CHMFile> fileByFilename(const std::string& filename);

  // -1: no encoding chosen.
  std::int64_t userTextEncoding() const { return integerForKey("userTextEncoding"); }
  void setUserTextEncoding(std::int64_t v) { setValueForKey("userTextEncoding", static_cast<long long>(v)); }
  std::shared_ptr<CHMReadPosition> lastReadPosition() const;
  void setLastReadPosition(const std::shared_ptr<CHMReadPosition>& position);
  std::vector<std::shared_ptr<CHMAnnotation>> annotations() const;
  std::vector<std::shared_ptr<CHMBookmark>> bookmarks() const;
  void addAnnotation(const std::shared_ptr<CHMAnnotation>& annotation);
  void addBookmark(const std::shared_ptr<CHMBookmark>& bookmark);

  // Book records have no picture in the library list.
  std::optional<base::Data> image() const override { return std::nullopt; }
  void setImage(const std::optional<base::Data>&) override {}
  std::string globalIdentifier() const override { return WPJFMFile::globalIdentifier(); }

 protected:
  // The book's folder of unpacked MHT pages goes first (learnt from a short-lived document on the
  // still-present file), then the document file.
  void removeFilesOfDeletedRecord() override;
};

class CHMManagedPagePosition : public store::ManagedObject, public WPJEnsembleGlobalIdentifier {
 public:
  // The last record of `entityName` with that id in the main context, or none.
  static std::shared_ptr<CHMManagedPagePosition> managedPagePositionWithID(const std::string& id, const std::string& entityName);

  std::optional<std::string> id() const { return stringForKey("id"); }
  void setId(const std::optional<std::string>& v) { setValueForKey("id", v ? base::Value(*v) : base::Value()); }
  std::optional<base::Date> date() const { return dateForKey("date"); }
  void setDate(std::optional<base::Date> v) { setDateForKey("date", v); }
  std::optional<std::string> pagePath() const { return stringForKey("pagePath"); }
  void setPagePath(const std::optional<std::string>& v) { setValueForKey("pagePath", v ? base::Value(*v) : base::Value()); }
  std::int32_t pageIndex() const { return static_cast<std::int32_t>(integerForKey("pageIndex")); }
  void setPageIndex(std::int32_t v) { setValueForKey("pageIndex", v); }
  std::optional<std::string> pageTitle() const { return stringForKey("pageTitle"); }
  void setPageTitle(const std::optional<std::string>& v) { setValueForKey("pageTitle", v ? base::Value(*v) : base::Value()); }
  std::shared_ptr<WPJDOMTextRange> domTextRange() const;
  void setDomTextRange(const std::shared_ptr<WPJDOMTextRange>& range);
  // The marked text: the text range's content.
  std::optional<std::string> content() const;
  std::shared_ptr<CHMFile> file() const { return std::dynamic_pointer_cast<CHMFile>(objectForKey("file")); }
  void setFile(const std::shared_ptr<CHMFile>& file) { setObjectForKey("file", file); }

  std::string globalIdentifier() const override { return id().value_or(""); }
  std::string journalIdentifier() const override { return globalIdentifier(); }
  // "content", which the lists search by name.
  const store::DerivedKeys& derivedKeys() const override;

  // "domTextRange" travels in the text range's dictionary form. Keys that name nothing and values of
  // the wrong kind are ignored.
  base::Dictionary dictionaryWithValuesForKeys(const std::vector<std::string>& keys) const override;
  void setValuesForKeysWithDictionary(const base::Dictionary& values) override;
};

class CHMAnnotation : public CHMManagedPagePosition {
 public:
  static constexpr const char* kEntityName = "CHMAnnotation";
  // The last highlight style, drawn as an underline rather than a coloured background.
  static constexpr std::int16_t kUnderlineStyle = 5;
  static std::shared_ptr<CHMAnnotation> annotationByID(const std::string& id);
  // The highlight style's colour for a light or dark background; styles outside 0...5 draw as 0.
  static ui::Color colorForType(std::int64_t type, bool isDark);

  std::int16_t type() const { return static_cast<std::int16_t>(integerForKey("type")); }
  void setType(std::int16_t v) { setValueForKey("type", v); }
  std::optional<std::string> note() const { return stringForKey("note"); }
  void setNote(const std::optional<std::string>& v) { setValueForKey("note", v ? base::Value(*v) : base::Value()); }
};

class CHMBookmark : public CHMManagedPagePosition {
 public:
  static constexpr const char* kEntityName = "CHMBookmark";
};
