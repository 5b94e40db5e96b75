/*
 * Tests the zip writer and extractor against real tools and against archives built by hand. Folder
 * round trips are checked three ways: by running unzip and a Python zipfile script through
 * runCommand, and by extracting back into a fresh folder. Hostile cases build raw archives from
 * RawZipEntry lists with writeRawZip. They then check the error domain, the error code and what
 * reached the disk. Zip64 reading uses entries flagged for zip64, and zip64 writing uses a sparse
 * file just past 4 GiB. Each test works inside its own TempDir, so no state carries between tests.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/archive/archive_error.h"
#include "platform/archive/zip_extract.h"
#include "platform/archive/zip_writer.h"
#include "tests/platform/archive/archive_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace archive_fixtures;
using archive::ArchiveErrorCode;

namespace {

// Seconds since the epoch of the entry itself; lstat does not follow a symlink to its target.
std::int64_t modificationTime(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mtime;
}

// Masks st_mode to the permission and special bits and drops the file-type bits, so a regular file
// with 0100644 reads as 0644.
mode_t permissions(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets both the access time (first) and the modification time (second) to whole seconds;
// AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target.
void setModificationTime(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A missing path or a regular file counts as false, not as empty.
bool isEmptyFolder(const fs::path& folder) { return fs::is_directory(folder) && fs::is_empty(folder); }

}  // namespace

// The archive of a folder is read correctly by Info-ZIP and Python, and extracts back to the same
// tree: hidden files, empty folders, dates; links and FIFOs are left out; modes lose special bits.
TEST(ZipArchive, FolderRoundTripsAndOtherToolsReadIt) {
  testing_support::TempDir dir;
  const fs::path source = dir.path() / "source";
  // The exact bytes are compared again after extraction, so any damage to the deflated data shows
  // up.
  const std::string book = randomBytes(300'000, 1);
  writeFile(source / "book.epub", book);
  writeFile(source / ".hidden", "secret");
  writeFile(source / "notes/deep/Größe.txt", std::string(50'000, 'x'));
  fs::create_directories(source / "empty");
  // 04755 is setuid plus rwxr-xr-x; the archive keeps 0o4755, as the Python check shows, while
  // extraction must leave only 0755.
  fs::permissions(source / "notes/deep/Größe.txt", static_cast<fs::perms>(04755));
  // The link points outside the tree; neither it nor the FIFO may appear in the listing or in the
  // extracted tree.
  fs::create_symlink("/etc/passwd", source / "link");
  ASSERT_EQ(::mkfifo((source / "fifo").c_str(), 0600), 0);
  // These two stamps are read back unchanged from the extracted file and the extracted empty
  // folder.
  setModificationTime(source / "book.epub", 1'600'000'000);
  setModificationTime(source / "empty", 1'500'000'000);

  const fs::path zip = dir.path() / "a.zip";
  base::Error error;
  ASSERT_TRUE(archive::createZipArchiveOfFolder(source, zip, &error)) << error.localizedDescription();

  // unzip -t reads every entry and checks its data; both a zero status and the success line are
  // required.
  CommandResult test = runCommand("unzip -t " + shellQuoted(zip.string()));
  EXPECT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
  // -Z1 prints bare names one per line, and LC_ALL=C sort gives byte order, so the expected string
  // is fixed; folders end in "/" and there is no link or fifo line.
  CommandResult list = runCommand("unzip -Z1 " + shellQuoted(zip.string()) + " | LC_ALL=C sort");
  EXPECT_EQ(list.output, ".hidden\nbook.epub\nempty/\nnotes/\nnotes/deep/\nnotes/deep/Größe.txt\n");
  // For each entry the script prints its name, the permission bits taken from the high 16 bits of
  // external_attr, whether those bits mark a folder, the compression method and whether flag bit
  // 0x800 (UTF-8 name) is set.
  CommandResult python = runCommand(
      "python3 -c 'import sys, zipfile, stat\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
      "  print(i.filename, oct(stat.S_IMODE(i.external_attr >> 16)), stat.S_ISDIR(i.external_attr >> 16), "
      "i.compress_type, bool(i.flag_bits & 0x800))' " +
      shellQuoted(zip.string()));
  EXPECT_EQ(python.status, 0) << python.output;
  // Files are expected with method 8 (deflate) and the folder with 0 (stored); every entry must
  // carry the UTF-8 flag.
  EXPECT_NE(python.output.find("book.epub 0o644 False 8 True"), std::string::npos) << python.output;
  EXPECT_NE(python.output.find("empty/ 0o755 True 0 True"), std::string::npos) << python.output;
  EXPECT_NE(python.output.find("notes/deep/Größe.txt 0o4755 False 8 True"), std::string::npos) << python.output;

  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  // Extraction writes into a folder that already exists and is empty.
  ASSERT_TRUE(archive::extractZipArchive(zip, out, &error)) << error.localizedDescription();
  EXPECT_EQ(readFile(out / "book.epub"), book);
  EXPECT_EQ(readFile(out / ".hidden"), "secret");
  EXPECT_EQ(readFile(out / "notes/deep/Größe.txt"), std::string(50'000, 'x'));
  EXPECT_TRUE(isEmptyFolder(out / "empty"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "fifo")));
  EXPECT_EQ(modificationTime(out / "book.epub"), 1'600'000'000);
  EXPECT_EQ(modificationTime(out / "empty"), 1'500'000'000);
  EXPECT_EQ(permissions(out / "notes/deep/Größe.txt"), 0755u);  // setuid dropped

  // An archive made by Info-ZIP extracts too, its owner-less modes given the owner's read and write.
  fs::remove(source / "link");
  // Info-ZIP would store the link and the FIFO in its own way, so both are removed before it runs.
  fs::remove(source / "fifo");
  // 0444 gains the owner's read and write on extraction: 0444 | 0600 = 0644.
  fs::permissions(source / ".hidden", static_cast<fs::perms>(0444));
  const fs::path infoZip = dir.path() / "info.zip";
  // Running zip from inside source with "." stores relative names, including the hidden file and
  // the empty folder.
  ASSERT_EQ(runCommand("cd " + shellQuoted(source.string()) + " && zip -qr " + shellQuoted(infoZip.string()) + " .").status, 0);
  const fs::path out2 = dir.path() / "out2";
  fs::create_directories(out2);
  ASSERT_TRUE(archive::extractZipArchive(infoZip, out2, &error)) << error.localizedDescription();
  EXPECT_EQ(readFile(out2 / "book.epub"), book);
  EXPECT_EQ(permissions(out2 / ".hidden"), 0644u);
  EXPECT_TRUE(isEmptyFolder(out2 / "empty"));
}

// Hostile archives: the ones whose names or kinds are unsafe, or whose declared sizes exceed the free
// space, write nothing at all (a harmless entry comes first in each); damaged data is a failure.
TEST(ZipExtraction, HostileArchivesAreRefused) {
  testing_support::TempDir dir;
  // Every case puts this entry first, so an `out` left empty shows that all entries were checked
  // before anything was written.
  const RawZipEntry harmless = storedEntry("first.txt", "harmless");
  const std::string plain = "page text";
  // A deflated page.htm whose real data is `plain`; the caller chooses the declared size and CRC,
  // so a case can lie in either one.
  auto page = [&](std::uint64_t size, std::uint32_t crc) { return deflatedEntry("page.htm", deflateRaw(plain), size, crc); };
  using Entries = std::vector<RawZipEntry>;
  // label feeds SCOPED_TRACE, entries is built fresh on each run, code is the expected
  // ArchiveErrorCode, and writesNothing requires `out` to stay empty.
  struct Case {
    const char* label;
    std::function<Entries()> entries;
    ArchiveErrorCode code;
    bool writesNothing;
  };
  // The name cases cover parent steps, absolute paths, backslashes and drive letters; the kind
  // cases use a symlink mode (0120777) and a character-device mode (0020666); "twice" repeats a
  // name. The last three only come to light while data is being inflated, so the harmless file may
  // already be on disk.
  const Case cases[] = {
      {"zip-slip", [&] { return Entries{harmless, storedEntry("../evil.txt", "x")}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"zip-slip inside", [&] { return Entries{harmless, storedEntry("books/../../evil.txt", "x")}; },
       ArchiveErrorCode::UnsafeEntry, true},
      {"absolute", [&] { return Entries{harmless, storedEntry("/tmp/evil.txt", "x")}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"backslash", [&] { return Entries{harmless, storedEntry("..\\evil.txt", "x")}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"drive", [&] { return Entries{harmless, storedEntry("C:/evil.txt", "x")}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"symlink", [&] { return Entries{harmless, storedEntry("link", "/etc/passwd", 0120777)}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"device", [&] { return Entries{harmless, storedEntry("tty", "", 0020666)}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"twice", [&] { return Entries{harmless, storedEntry("first.txt", "again")}; }, ArchiveErrorCode::UnsafeEntry, true},
      {"encrypted", [&] { return Entries{harmless, storedEntry("secret.txt", "x", 0100644, 1)}; }, ArchiveErrorCode::Unsupported,
       true},
      {"declares more than the free space", [&] { return Entries{harmless, page(std::uint64_t(1) << 50, crc32Of(plain))}; },
       ArchiveErrorCode::TooLarge, true},
      {"10 GiB bomb declaring 1 MiB", [&] { return Entries{harmless, deflatedEntry("bomb.bin", zeroBomb(10 * 1024), 1 << 20, 0)}; },
       ArchiveErrorCode::Corrupt, false},
      {"checksum", [&] { return Entries{harmless, page(plain.size(), 1234)}; }, ArchiveErrorCode::Corrupt, false},
      {"deflate data cut short",
       [&] {
         const std::string bytes = randomBytes(100'000, 2);
         std::string data = deflateRaw(bytes);
         // Halving the deflate stream ends it mid-stream, while the declared size and CRC still
         // describe all 100,000 bytes.
         data.resize(data.size() / 2);
         return Entries{harmless, deflatedEntry("cut.bin", data, bytes.size(), crc32Of(bytes))};
       },
       ArchiveErrorCode::Corrupt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path zip = dir.path() / "hostile.zip", out = dir.path() / "out";
    // `out` is removed and made again for each case, so nothing written by one case counts toward
    // the next.
    fs::remove_all(out);
    fs::create_directories(out);
    writeRawZip(zip, c.entries());
    base::Error error;
    EXPECT_FALSE(archive::extractZipArchive(zip, out, &error));
    // Every case must fail with an error in the archive domain, whatever its code.
    EXPECT_EQ(error.domain, archive::kArchiveErrorDomain);
    EXPECT_EQ(error.code, static_cast<std::int64_t>(c.code)) << error.localizedDescription();
    if (c.writesNothing) {
      EXPECT_TRUE(isEmptyFolder(out));
    }
    // Adds up the sizes of the regular files under `out`, including those in subfolders.
    std::uintmax_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.is_regular_file()) written += entry.file_size();
    // The bound is the bomb's declared 1 MiB plus the harmless entry: 1,048,576 + 8 bytes for
    // "harmless" = 1,048,584.
    EXPECT_LE(written, (std::uintmax_t(1) << 20) + harmless.data.size());  // never past what the headers declare
    // The zip-slip names aim at dir/evil.txt, so its absence shows that nothing escaped `out`.
    EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
  }

  // A truncated archive (its directory lost) and a file that is no archive are not read at all.
  const fs::path good = dir.path() / "good.zip", out = dir.path() / "out";
  // A valid two-entry archive that serves as the base for the damaged copies.
  writeRawZip(good, {harmless, page(plain.size(), crc32Of(plain))});
  std::string bytes = readFile(good);
  // Keeping two thirds of the bytes loses the directory at the end of the file; the second text is
  // not a zip at all. Both must fail as Unreadable and write nothing.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() * 2 / 3), std::string("PK not a zip at all")}) {
    writeFile(dir.path() / "damaged.zip", damaged);
    fs::remove_all(out);
    fs::create_directories(out);
    base::Error error;
    EXPECT_FALSE(archive::extractZipArchive(dir.path() / "damaged.zip", out, &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(ArchiveErrorCode::Unreadable));
    EXPECT_TRUE(isEmptyFolder(out));
  }
}

// Sizes and offsets in zip64 records are read from the records (as archives past 4 GiB hold them).
TEST(ZipExtraction, ReadsZip64Records) {
  testing_support::TempDir dir;
  const std::string text = randomBytes(70'000, 6);
  RawZipEntry first = storedEntry("a.txt", "first"), second = deflatedEntry("b.bin", deflateRaw(text), text.size(), crc32Of(text));
  // With both entries flagged, the sizes and offsets for a stored entry and a deflated entry must
  // both come from zip64 records.
  first.zip64 = second.zip64 = true;
  writeRawZip(dir.path() / "z64.zip", {first, second});
  fs::create_directories(dir.path() / "out");
  base::Error error;
  ASSERT_TRUE(archive::extractZipArchive(dir.path() / "z64.zip", dir.path() / "out", &error)) << error.localizedDescription();
  EXPECT_EQ(readFile(dir.path() / "out/a.txt"), "first");
  EXPECT_EQ(readFile(dir.path() / "out/b.bin"), text);
}

// Files past 4 GiB are written with zip64 records that other tools read (a sparse file keeps the disk
// free; deflating its 4 GiB takes a while).
TEST(ZipArchive, SizesPast4GiBUseZip64) {
  testing_support::TempDir dir;
  const fs::path source = dir.path() / "source";
  fs::create_directories(source);
  // (4 << 30) + 4096 = 4,294,971,392 bytes, which is past 4,294,967,295, the largest value a
  // 32-bit size field holds.
  const std::uintmax_t size = (std::uintmax_t(4) << 30) + 4096;
  // The comma operator writes "start" first, then resize_file grows the file to `size`, leaving
  // the rest as a hole.
  fs::resize_file((writeFile(source / "big.bin", "start"), source / "big.bin"), size);
  const fs::path zip = dir.path() / "big.zip";
  base::Error error;
  ASSERT_TRUE(archive::createZipArchiveOfFolder(source, zip, &error)) << error.localizedDescription();
  CommandResult python = runCommand(
      "python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "i = z.getinfo(\"big.bin\")\n"
      "print(i.file_size)' " +
      shellQuoted(zip.string()));
  // The size printed matches only if the writer recorded the full 64-bit size and Python read it
  // back.
  EXPECT_EQ(python.output, std::to_string(size) + "\n");
}
