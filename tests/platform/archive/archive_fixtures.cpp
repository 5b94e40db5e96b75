/*
 * Builds archive bytes for tests by hand: zip files whose headers, directories and sizes can be
 * set to any value, raw and concatenable deflate streams, and the serialized file-wrapper format.
 * The wrapper writer works through Stream, which appends little-endian words, length-prefixed
 * records and dictionaries whose value lengths are patched in after each value is written.
 * folderEntries and writeItem recurse over a WrapperItem tree, and each non-empty folder adds a
 * "." attribute table after its children. rawZip writes each entry's local record at once and
 * keeps its central record aside, then appends one directory per index list.
 */
#include "tests/platform/archive/archive_fixtures.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace archive_fixtures {

namespace {

// Written in place of a 32-bit size or offset when zip64 extra fields carry the values; sizes at
// or above it also force zip64.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;

// Little-endian, low byte first; only the low 16 bits of v are written, so put32 can pass in
// halves.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// The writer's stream: alignment is counted from the start of the stream.
class Stream {
 public:
  // A pageSize of 0 turns the page-alignment form off.
  explicit Stream(std::size_t pageSize) : pageSize_(pageSize) {}
  std::string& bytes() { return out_; }

  void u32(std::uint32_t v) { put32(out_, v); }
  // A length under one page, or one whose data would already start on a page boundary, is a plain
  // word. Otherwise a marker word, the length and a pad count are followed by that many zeros.
  // Example with page 4096 at stream size 42 and n 20000: pad = 4096 - (54 % 4096) = 4042, and the
  // three words plus padding end at 4096.
  void alignedSize(std::size_t n) {
    if (pageSize_ == 0 || n < pageSize_ || (out_.size() + 4) % pageSize_ == 0) return u32(static_cast<std::uint32_t>(n));
    const std::size_t pad = pageSize_ - ((out_.size() + 12) % pageSize_);
    u32(0x80000000u);
    u32(static_cast<std::uint32_t>(n));
    u32(static_cast<std::uint32_t>(pad));
    out_.append(pad, '\0');
  }
  void sized(const std::string& b) {
    alignedSize(b.size());
    out_ += b;
  }
  void data(const std::string& b) {
    u32(1);
    sized(b);
  }

  using Writer = std::function<void(Stream&)>;
  // count, keys, lengths (patched once each value is written), values.
  void dictionary(const std::vector<std::pair<std::string, Writer>>& entries) {
    u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) sized(entry.first);
    // Placeholder words start here; value i's length is patched at lengths + 4*i, and the measured
    // length includes any alignment padding the value wrote.
    const std::size_t lengths = out_.size();
    for (std::size_t i = 0; i < entries.size(); ++i) u32(0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::size_t start = out_.size();
      // The writer lambdas run here in entry order, so any references they captured must still be
      // alive.
      entries[i].second(*this);
      std::string length;
      put32(length, static_cast<std::uint32_t>(out_.size() - start));
      out_.replace(lengths + 4 * i, 4, length);
    }
  }

 private:
  std::string out_;
  std::size_t pageSize_;
};

// One 16-byte value of the "." table, written as time, mode, kind, leaf.
struct AttributeRecord {
  std::string key;
  std::uint32_t time, mode, kind, leaf;
};

// The "." table: its own stream, a dictionary without a tag whose values are 16 bytes each.
std::string attributeTable(const std::vector<AttributeRecord>& records, std::size_t pageSize) {
  // A fresh Stream, so alignment inside the table counts from the table's first byte, not from the
  // outer stream.
  Stream table(pageSize);
  table.u32(static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) table.sized(r.key);
  // Every value is 16 bytes, so these lengths are known up front and need no patching.
  for (std::size_t i = 0; i < records.size(); ++i) table.u32(16);
  for (const auto& r : records) {
    table.u32(r.time);
    table.u32(r.mode);
    table.u32(r.kind);
    table.u32(r.leaf);
  }
  return table.bytes();
}

// Keeps ASCII bytes and turns each non-ASCII character into one '?': a UTF-8 lead byte writes the
// mark and continuation bytes (top bits 10) write nothing, so "é" (0xC3 0xA9) becomes "?".
std::string nextStepName(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    if (c < 0x80) out += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80) out += '?';  // one mark per non-ASCII character
  return out;
}

void writeItem(Stream& s, const WrapperItem& item, std::size_t pageSize);

// The writers hold references to the children, so folder must outlive the returned entries. The
// kind word is 1 for a folder, 4 for a link and 0 for a file.
std::vector<std::pair<std::string, Stream::Writer>> folderEntries(const WrapperItem& folder, std::size_t pageSize) {
  std::vector<std::pair<std::string, Stream::Writer>> entries;
  std::vector<AttributeRecord> records;
  for (const WrapperItem& child : folder.children) {
    entries.emplace_back(child.name, [&child, pageSize](Stream& s) { writeItem(s, child, pageSize); });
    const std::uint32_t kind = child.kind == WrapperItem::Kind::Folder ? 1 : child.kind == WrapperItem::Kind::Link ? 4 : 0;
    records.push_back({child.name, child.modificationTime, child.mode, kind, 0});
  }
  // An empty folder gets no "." entry.
  if (!records.empty()) {
    std::string table = attributeTable(records, pageSize);
    entries.emplace_back(".", [table](Stream& s) { s.data(table); });
  }
  return entries;
}

// Files and links both become data records, with a link's bytes being its target; only a folder
// writes tag 3 and a nested dictionary.
void writeItem(Stream& s, const WrapperItem& item, std::size_t pageSize) {
  if (item.kind != WrapperItem::Kind::Folder) return s.data(item.contents);
  s.u32(3);
  s.dictionary(folderEntries(item, pageSize));
}

}  // namespace

std::uint32_t crc32Of(const std::string& plain) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
}

namespace {

// Raw deflate of the bytes in one call, ended by `flush`.
std::string deflated(const std::string& plain, int flush) {
  z_stream z{};
  // Negative window bits give raw deflate with no zlib header or trailer, the form zip method 8
  // stores.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, plain.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call with all the input. The result is cut to total_out, so the buffer has to hold the
  // whole output. Z_FINISH ends the stream, while Z_FULL_FLUSH leaves it open.
  deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string deflateRaw(const std::string& plain) { return deflated(plain, Z_FINISH); }

std::string zeroBomb(std::uint64_t megabytes) {
  // One MiB of zeros ended by a full flush: byte-aligned, no reference to earlier data, so copies of
  // it can follow each other. An empty final block closes the stream.
  const std::string block = deflated(std::string(1 << 20, '\0'), Z_FULL_FLUSH);
  std::string stream;
  // A megabytes value of 0 leaves only the closing block, which inflates to nothing.
  stream.reserve(block.size() * megabytes + 2);
  for (std::uint64_t i = 0; i < megabytes; ++i) stream += block;
  return stream + std::string("\x03\x00", 2);
}

RawZipEntry storedEntry(std::string name, std::string data, std::uint32_t unixMode, std::uint16_t flags) {
  RawZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  entry.unixMode = unixMode;
  entry.flags = flags;
  return entry;
}

RawZipEntry deflatedEntry(std::string name, std::string deflated, std::uint64_t declaredSize, std::uint32_t declaredCRC) {
  RawZipEntry entry = storedEntry(std::move(name), std::move(deflated));
  entry.method = 8;
  entry.declaredSize = declaredSize;
  entry.declaredCRC = declaredCRC;
  return entry;
}

RawZipEntry zeroBombEntry(std::string name, std::uint64_t megabytes) {
  // The checksum is combined from one MiB's checksum, one combine per MiB, so the zeros are never
  // built whole. The declared size is megabytes << 20, so 3 gives 3145728.
  const uLong mebibyte = crc32Of(std::string(1 << 20, '\0'));
  uLong crc = 0;
  for (std::uint64_t i = 0; i < megabytes; ++i) crc = crc32_combine64(crc, mebibyte, 1 << 20);
  return deflatedEntry(std::move(name), zeroBomb(megabytes), megabytes << 20, static_cast<std::uint32_t>(crc));
}

std::string rawZip(const std::vector<RawZipEntry>& entries, const std::vector<std::vector<std::size_t>>& directories) {
  std::string out;
  std::vector<std::string> records;
  for (const RawZipEntry& e : entries) {
    // Declared values override the computed ones in both headers, while localName and
    // localDeclaredSize change only the local header.
    const std::uint64_t size = e.declaredSize.value_or(e.data.size());
    const std::uint32_t crc = e.declaredCRC.value_or(crc32Of(e.data));
    const bool zip64 = e.zip64 || size >= kMax32 || e.data.size() >= kMax32;
    const std::uint64_t localSize = e.localDeclaredSize.value_or(size);
    const std::string& localName = e.localName.value_or(e.name);
    std::string localExtra, centralExtra;
    // The local extra field (ID 1) holds the uncompressed then the compressed size. The central
    // one adds the local header offset, taken before that header is written.
    if (zip64) {
      put16(localExtra, 1);
      put16(localExtra, 16);
      put64(localExtra, localSize);
      put64(localExtra, e.data.size());
      put16(centralExtra, 1);
      put16(centralExtra, 24);
      put64(centralExtra, size);
      put64(centralExtra, e.data.size());
      put64(centralExtra, out.size());
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    auto common = [&](std::string& h, bool local) {
      // With a data descriptor the local checksum and sizes are zero, and flag bit 3 (value 8) is
      // set in both headers.
      const bool deferred = local && e.dataDescriptor;
      put16(h, zip64 ? 45 : 20);  // version needed
      put16(h, e.flags | (e.dataDescriptor ? 8 : 0));
      put16(h, static_cast<std::uint32_t>(e.method));
      put16(h, 0);       // time
      put16(h, 0x21);    // date: 1980-01-01
      put32(h, deferred ? 0 : crc);
      // The compressed size, which is the stored bytes, comes before the uncompressed size.
      put32(h, deferred ? 0 : zip64 ? kMax32 : static_cast<std::uint32_t>(e.data.size()));
      put32(h, deferred ? 0 : zip64 ? kMax32 : static_cast<std::uint32_t>(local ? localSize : size));
      put16(h, static_cast<std::uint32_t>((local ? localName : e.name).size()));
      put16(h, static_cast<std::uint32_t>((local ? localExtra : centralExtra).size()));
    };
    put32(out, 0x04034b50);
    common(out, true);
    out += localName + localExtra + e.data;
    if (e.dataDescriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(e.data.size()));
      put32(out, static_cast<std::uint32_t>(size));
    }
    std::string central;
    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 30);  // made by Unix
    common(central, false);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    // The Unix mode goes in the upper 16 bits of the external attributes.
    put32(central, e.unixMode << 16);
    put32(central, zip64 ? kMax32 : offset);
    // Central records are kept aside so each directory list can repeat, reorder or omit them.
    records.push_back(central + e.name + centralExtra);
  }
  std::vector<std::vector<std::size_t>> lists = directories;
  if (lists.empty()) {
    lists.emplace_back();
    for (std::size_t i = 0; i < entries.size(); ++i) lists.back().push_back(i);
  }
  // Each list gets its own central directory and end record; an out-of-range index throws
  // std::out_of_range from at().
  for (const auto& list : lists) {
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    for (std::size_t index : list) out += records.at(index);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(list.size()));
    put16(out, static_cast<std::uint32_t>(list.size()));
    // By now 12 bytes of the end record are written (signature, two disk numbers, two counts), so
    // subtracting them leaves the directory's size.
    put32(out, static_cast<std::uint32_t>(out.size() - 12 - centralOffset));
    put32(out, centralOffset);
    put16(out, 0);
  }
  return out;
}

void writeRawZip(const fs::path& path, const std::vector<RawZipEntry>& entries) { writeFile(path, rawZip(entries)); }

// The 8-byte header goes straight into the stream, so alignment counts from the file's first byte.
// The names follow a folder's ".", or sit between ".." and "." for a file root. A folder root's
// own name, mode and date are not written.
std::string serializeFileWrapper(const WrapperItem& root, const std::optional<std::string>& rootName, std::size_t pageSize) {
  Stream s(pageSize);
  s.bytes() = std::string("rtfd\0\0\0\0", 8);
  s.u32(3);
  std::vector<std::pair<std::string, Stream::Writer>> entries;
  std::vector<std::pair<std::string, Stream::Writer>> names;
  if (rootName) {
    names.emplace_back("__@PreferredName@__", [n = nextStepName(*rootName)](Stream& st) { st.data(n); });
    names.emplace_back("__@UTF8PreferredName@__", [n = *rootName](Stream& st) { st.data(n); });
  }
  if (root.kind == WrapperItem::Kind::Folder) {
    entries = folderEntries(root, pageSize);
    entries.insert(entries.end(), names.begin(), names.end());
  } else {
    entries.emplace_back("..", [&root](Stream& st) { st.data(root.contents); });
    entries.insert(entries.end(), names.begin(), names.end());
    const std::uint32_t kind = 2 | (root.kind == WrapperItem::Kind::Link ? 4 : 0);
    std::string table = attributeTable({{"..", 0, root.mode, kind, 1}}, pageSize);
    entries.emplace_back(".", [table](Stream& st) { st.data(table); });
  }
  s.dictionary(entries);
  return s.bytes();
}

WrapperItem wrapperItemFromFolder(const fs::path& folder) {
  WrapperItem item;
  item.kind = WrapperItem::Kind::Folder;
  std::vector<fs::path> paths;
  // Sorted so the children, and the bytes written from them, come in the same order on every run.
  for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    // lstat records links as links instead of following them; any other non-folder type is read as
    // a file.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    WrapperItem child;
    if (S_ISDIR(st.st_mode)) child = wrapperItemFromFolder(path);
    else if (S_ISLNK(st.st_mode)) {
      child.kind = WrapperItem::Kind::Link;
      child.contents = fs::read_symlink(path).string();
    } else {
      child.contents = readFile(path);
    }
    // The recursive call leaves the name empty, so it is set afterwards; the root keeps its
    // default name, mode and time.
    child.name = path.filename().string();
    child.mode = st.st_mode & 07777;
    // Mode keeps permission, set-id and sticky bits; mtime is cut to 32 bits.
    child.modificationTime = static_cast<std::uint32_t>(st.st_mtime);
    item.children.push_back(std::move(child));
  }
  return item;
}

void writeGzip(const fs::path& path, const std::string& bytes) {
  gzFile gz = gzopen(path.c_str(), "wb");
  if (!gz) throw std::runtime_error("cannot create " + path.string());
  gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(gz);
}

std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  // Each byte is the low 8 bits of one generator output.
  for (char& c : out) c = static_cast<char>(generator());
  return out;
}

// Only standard output is captured. A failed popen, or a command ended by a signal, gives status
// -1.
CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace archive_fixtures
