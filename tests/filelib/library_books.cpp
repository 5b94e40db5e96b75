/*
 * Builds the small CHM and EPUB books the library tests use, each from sources written into a
 * scratch folder beside the target and removed afterwards, and makes the shared sample set once
 * per test program. ConfiguredLibrary sets the shared configuration's formats and backup names for
 * its lifetime and empties them on destruction. bookInfo answers a file's title and uid as the
 * application's provider does, opening the book only when its lowercased extension is a configured
 * format.
 */
#include "tests/filelib/library_books.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/chm_document.h"
#include "filelib/wpjfm_configuration.h"
#include "platform/archive/zip_writer.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"
#include "toolkit/foundation/string_extensions.h"

namespace library_books {

namespace {

// A folder beside the book for its sources, removed when done.
struct Work {
  // The scratch folder is named after the book, so books with different names in one directory get
  // separate sources; a leftover from an earlier run is wiped first.
  explicit Work(const fs::path& file) : folder(file.parent_path() / (".source-" + file.filename().string())) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Work() { fs::remove_all(folder); }
  fs::path folder;
};

std::string page(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>\n";
}

}  // namespace

fs::path makeEPUB(const fs::path& file, const std::string& title, const std::string& identifier) {
  Work work(file);
  const fs::path& f = work.folder;
  fs::create_directories(f / "META-INF");
  book_fixtures::writeFile(f / "mimetype", "application/epub+zip");
  book_fixtures::writeFile(f / "META-INF/container.xml",
                           "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                           "full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n");
  book_fixtures::writeFile(
      f / "content.opf",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
      "unique-identifier=\"BookId\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
          title + "</dc:title><dc:identifier id=\"BookId\">" + identifier +
          "</dc:identifier><dc:language>en</dc:language></metadata><manifest><item id=\"one\" href=\"one.xhtml\" "
          "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"one\"/></spine></package>\n");
  book_fixtures::writeFile(f / "one.xhtml", page(title));
  fs::remove(file);
  auto zip = archive::ZipWriter::create(file);
  // mimetype goes in as the first entry, which EPUB readers expect of the archive.
  bool written = zip && zip->addFile(f / "mimetype", "mimetype") && zip->addFile(f / "META-INF/container.xml", "META-INF/container.xml") &&
                 zip->addFile(f / "content.opf", "content.opf") && zip->addFile(f / "one.xhtml", "one.xhtml") && zip->finish();
  // A failed write is recorded as a test failure, but the path is still returned and the caller
  // goes on.
  if (!written) ADD_FAILURE() << "cannot write " << file;
  return file;
}

fs::path makeCHM(const fs::path& file, const std::string& title) {
  Work work(file);
  book_fixtures::writeFile(work.folder / "one.htm", page(title));
  book_fixtures::writeFile(work.folder / "toc.hhc",
                           "<html><body><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + title +
                               "\"><param name=\"Local\" value=\"one.htm\"></object></ul></body></html>\n");
  book_fixtures::writeFile(work.folder / "book.hhp", "[OPTIONS]\nCompiled file=book.chm\nContents file=toc.hhc\nTitle=" +
                                                         title + "\nDefault topic=one.htm\n\n[FILES]\none.htm\n");
  fs::path built = book_fixtures::compileCHM(work.folder);
  fs::remove(file);
  // The compiled book is moved out of the scratch folder before Work's destructor removes that
  // folder.
  fs::rename(built, file);
  return file;
}

const fs::path& sampleBooks() {
  // The static lambda runs only on the first call; its TempDir is never deleted, so the books stay
  // for every later test in the program.
  static testing_support::TempDir* folder = [] {
    auto* made = new testing_support::TempDir;
    makeCHM(made->path() / "chemistry.chm", "Chemistry");
    makeEPUB(made->path() / "novel.epub", "A Novel", "urn:novel");
    makeEPUB(made->path() / "other.epub", "Other Title", "urn:other");
    return made;
  }();
  return folder->path();
}

ConfiguredLibrary::ConfiguredLibrary() {
  auto& configuration = WPJFMConfiguration::sharedConfiguration();
  configuration.setSupportedFileFormats({"chm", "epub"});
  configuration.setBackupFileNames({"Tomelet_Backup.zip", "Tomelet.backup"});
}

ConfiguredLibrary::~ConfiguredLibrary() {
  // Empty lists leave the shared configuration unconfigured for whatever runs next.
  WPJFMConfiguration::sharedConfiguration().setSupportedFileFormats({});
  WPJFMConfiguration::sharedConfiguration().setBackupFileNames({});
}

base::Dictionary bookInfo(const base::URL& fileURL) {
  const std::string name = fileURL.lastPathComponent();
  std::string extension = fileURL.pathExtension();
  // Lowercased first, so "Novel.EPUB" matches the "epub" format.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto& formats = WPJFMConfiguration::sharedConfiguration().supportedFileFormats();
  if (std::find(formats.begin(), formats.end(), extension) == formats.end()) return {{"title", name}};
  std::shared_ptr<CHMDocument> book = CHMDocument::initWithFileURL(fileURL);
  std::optional<std::string> title = book ? book->title() : std::nullopt;
  std::optional<std::string> uid = book ? book->uniqueID() : std::nullopt;
  // A missing or empty title falls back to the file name and a missing or empty uid to the MD5 of
  // the file name, so a book that cannot be opened gets both fallbacks.
  return {{"title", title && !title->empty() ? *title : name}, {"uid", uid && !uid->empty() ? *uid : wpj_MD5String(name)}};
}

}  // namespace library_books
