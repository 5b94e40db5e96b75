/*
 * Registers the Reader's record classes with the store once, and builds the book record, page
 * positions and highlight colours on the store's key-value access. CHMFile keeps its last read
 * position as archived data. It keeps highlights and bookmarks as relations that are filtered by
 * type when read. Deleting a book record also removes its folder of unpacked MHT pages. Page
 * positions are fetched by id from the main context and archive their text range. They also offer
 * the range's text as the derived key "content", and their dictionary form carries the range as a
 * nested dictionary.
 */
#include "reader/chm_records.h"

#include <filesystem>
#include <mutex>

#include "engine/book_vet.h"
#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"

void CHMRegisterRecordClasses() {
  static std::once_flag once;
  // call_once lets every look-up and scene connection call this freely while each class is
  // registered a single time, even from several threads.
  std::call_once(once, [] {
    store::registerManagedObjectClass<CHMFile>(CHMFile::kEntityName);
    store::registerManagedObjectClass<CHMAnnotation>(CHMAnnotation::kEntityName);
    store::registerManagedObjectClass<CHMBookmark>(CHMBookmark::kEntityName);
  });
}

namespace {

// Objects that are not a T are dropped without notice, so the result can be shorter than the
// stored relation.
template <class T>
std::vector<std::shared_ptr<T>> cast(const std::vector<store::ManagedObjectPtr>& objects) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& o : objects)
    if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(t);
  return out;
}

}  // namespace

// Book record.

std::shared_ptr<CHMFile> CHMFile::fileByFilename(const std::string& filename) {
  // Registration comes first so that the fetched record is made as a CHMFile, which the cast below
  // needs.
  CHMRegisterRecordClasses();
  return std::dynamic_pointer_cast<CHMFile>(WPJFMFile::fileByFilename(filename, kEntityName));
}

std::shared_ptr<CHMReadPosition> CHMFile::lastReadPosition() const {
  std::optional<base::Data> data = dataForKey("lastReadPosition");
  return data ? CHMReadPosition::unarchive(*data) : nullptr;
}

void CHMFile::setLastReadPosition(const std::shared_ptr<CHMReadPosition>& position) {
  // A null position stores a null value, which clears the stored position.
  setValueForKey("lastReadPosition", position ? base::Value(position->archivedData()) : base::Value());
}

std::vector<std::shared_ptr<CHMAnnotation>> CHMFile::annotations() const { return cast<CHMAnnotation>(objectsForKey("annotations")); }
std::vector<std::shared_ptr<CHMBookmark>> CHMFile::bookmarks() const { return cast<CHMBookmark>(objectsForKey("bookmarks")); }
void CHMFile::addAnnotation(const std::shared_ptr<CHMAnnotation>& a) { addObjectForKey("annotations", a); }
void CHMFile::addBookmark(const std::shared_ptr<CHMBookmark>& b) { addObjectForKey("bookmarks", b); }

void CHMFile::removeFilesOfDeletedRecord() {
  // The document is opened only to learn its folder, so this has to run while the book file still
  // exists, before the base class call at the end removes it.
  if (std::optional<base::URL> url = fileURL()) {
    std::shared_ptr<CHMDocument> document = CHMOpenVettedDocument(*url);
    if (document) {
      if (std::optional<base::URL> folder = document->mhtBookFolderURL()) {
        std::error_code ec;
        std::filesystem::remove_all(folder->path(), ec);  // a failure to remove is ignored
      }
    }
  }
  WPJFMFile::removeFilesOfDeletedRecord();
}

// Page positions.

std::shared_ptr<CHMManagedPagePosition> CHMManagedPagePosition::managedPagePositionWithID(const std::string& id,
                                                                                         const std::string& entityName) {
  CHMRegisterRecordClasses();
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName);
  request.predicate = store::Predicate::predicateWithFormat("id = %@", {id});
  auto found = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->executeFetchRequest(request);
  // With several matches the last in fetch order wins; no match gives null.
  return found.empty() ? nullptr : std::dynamic_pointer_cast<CHMManagedPagePosition>(found.back());
}

std::shared_ptr<WPJDOMTextRange> CHMManagedPagePosition::domTextRange() const {
  std::optional<base::Data> data = dataForKey("domTextRange");
  return data ? wpj_unarchivedObject<WPJDOMTextRange>(*data) : nullptr;
}

void CHMManagedPagePosition::setDomTextRange(const std::shared_ptr<WPJDOMTextRange>& range) {
  setValueForKey("domTextRange", range ? base::Value(wpj_archivedData(*range)) : base::Value());
}

std::optional<std::string> CHMManagedPagePosition::content() const {
  auto range = domTextRange();
  return range ? range->content() : std::nullopt;
}

const store::DerivedKeys& CHMManagedPagePosition::derivedKeys() const {
  // The table is built once per process, on the first call.
  static const auto keys = store::DerivedKeys::of<CHMManagedPagePosition>({
      {"content",
       [](const CHMManagedPagePosition& position) {
         std::optional<std::string> content = position.content();
         return content ? base::Value(*content) : base::Value();
       }},
  });
  return keys;
}

base::Dictionary CHMManagedPagePosition::dictionaryWithValuesForKeys(const std::vector<std::string>& keys) const {
  base::Dictionary out;
  for (const std::string& key : keys) {
    if (key == "domTextRange") {
      auto range = domTextRange();
      // The range goes out in dictionary form, which is the form setValuesForKeysWithDictionary
      // reads back.
      out[key] = range ? base::Value(wpj_dictionaryRepresentation(*range)) : base::Value();
    } else if (entity().attribute(key) || derivedKeys().find(key)) {
      out[key] = valueForKey(key);
    }
  }
  return out;
}

void CHMManagedPagePosition::setValuesForKeysWithDictionary(const base::Dictionary& values) {
  for (const auto& [key, value] : values) {
    if (key == "domTextRange") {
      // A value that is neither null nor a dictionary is ignored, and the stored range stays as it
      // was.
      if (value.isNull()) setDomTextRange(nullptr);
      else if (const base::Dictionary* d = value.dictionary()) setDomTextRange(wpj_initWithDictionary<WPJDOMTextRange>(*d));
      continue;
    }
    // Keys that are not attributes of the entity are skipped.
    if (!entity().attribute(key)) continue;
    try {
      // A throw here drops only this key; the loop goes on with the rest.
      setValueForKey(key, value);
    } catch (const base::Exception&) {
      // a value of the wrong kind is left out
    }
  }
}

// Highlights.

std::shared_ptr<CHMAnnotation> CHMAnnotation::annotationByID(const std::string& id) {
  return std::dynamic_pointer_cast<CHMAnnotation>(managedPagePositionWithID(id, kEntityName));
}

ui::Color CHMAnnotation::colorForType(std::int64_t type, bool isDark) {
  struct Style {
    double light[3], dark[3];
  };
  // Each entry holds hue, saturation and brightness, for a light and then a dark background,
  // indexed by type.
  static const Style styles[] = {
      {{0.15, 0.75, 1.0}, {0.13, 0.93, 0.33}},   // yellow
      {{0.58, 0.37, 0.99}, {0.66, 0.60, 0.38}},  // blue
      {{0.86, 0.30, 0.93}, {0.94, 0.50, 0.35}},  // pink
      {{0.19, 0.77, 0.93}, {0.26, 0.85, 0.26}},  // green
      {{0.74, 0.41, 1.0}, {0.76, 0.59, 0.35}},   // purple
      {{0.02, 0.71, 0.94}, {0.02, 0.71, 0.94}},  // underline
  };
  // For example, type 7 or -1 falls back to index 0, the yellow style, while type 5
  // (kUnderlineStyle) gives the same colour in both modes.
  const Style& style = styles[type >= 0 && type <= 5 ? type : 0];
  const double* hsb = isDark ? style.dark : style.light;
  return ui::Color::colorWithHSBA(hsb[0], hsb[1], hsb[2], 1.0);
}
