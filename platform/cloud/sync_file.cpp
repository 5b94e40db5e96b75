/*
 * Writes and reads the write-once files of a sync set, and maps each file's kind and sequence to
 * its name and back. writeSyncFile builds a header line with the magic, version, kind, clock, body
 * length and the body's SHA-256. It writes the header and body to a uniquely named hidden
 * temporary file, fsyncs it, and renames it into place only if the final name is free.
 * readSyncFile accepts a file only when its header parses, its kind matches, and the body's length
 * and checksum agree. syncFileClock reads the header's clock without those checks, and
 * removeTemporaryFiles deletes leftovers whose names follow writeSyncFile's temporary pattern.
 */
#include "platform/cloud/sync_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/base/digest.h"
#include "platform/base/file_helpers.h"

namespace cloud {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "tomelet-sync";
constexpr std::string_view kExtension = ".tcs";
// Names pad the sequence with zeros to this many digits, and parse accepts only names with exactly
// this many.
constexpr int kSequenceDigits = 10;
// No file of a set is larger (a baseline of a very large library stays far below it).
constexpr std::uintmax_t kLargestFile = std::uintmax_t(1) << 30;

// The same word appears in file names and in the header's kind field, so readSyncFile can check a
// file's kind against the one asked for.
const char* kindName(SyncFileKind kind) {
  switch (kind) {
    case SyncFileKind::Changes: return "changes";
    case SyncFileKind::Baseline: return "baseline";
    case SyncFileKind::State: return "state";
  }
  return "";
}

// Temporary names: "." + the file's name + "." + a random number + ".tmp".
constexpr std::string_view kTemporaryPrefix = ".", kTemporarySuffix = ".tmp";

// The header's version: change sets carry a stamp per change since version 2, which an older version
// must not read as stamped by the set's clock (it waits for them as for files still arriving).
const char* version(SyncFileKind kind) { return kind == SyncFileKind::Changes ? "2" : "1"; }

// Hashes the bytes with SHA-256 and returns the digest as lowercase hex, two characters per byte
// and 64 in all. The three-byte buffer holds two digits and snprintf's terminator.
std::string hex(std::string_view bytes) {
  auto digest = base::sha256(bytes);
  std::string out;
  char buffer[3];
  for (std::uint8_t b : digest) {
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    out += buffer;
  }
  return out;
}

// Accepts only text that is wholly a non-negative decimal integer: "12" gives 12, while "12x" or
// "-3" give none.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::string SyncFileName::name() const {
  char digits[32];
  // Pads the sequence with zeros to ten digits, so a Changes name with sequence 42 becomes
  // "changes-0000000042.tcs".
  std::snprintf(digits, sizeof digits, "%0*lld", kSequenceDigits, static_cast<long long>(sequence));
  return std::string(kindName(kind)) + "-" + digits + std::string(kExtension);
}

std::optional<SyncFileName> SyncFileName::parse(std::string_view name) {
  for (SyncFileKind kind : {SyncFileKind::Changes, SyncFileKind::Baseline, SyncFileKind::State}) {
    std::string prefix = std::string(kindName(kind)) + "-";
    // The length check rejects any name whose digit run is not exactly ten characters before the
    // prefix and extension are compared.
    if (name.size() != prefix.size() + kSequenceDigits + kExtension.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - kExtension.size()) != kExtension)
      continue;
    std::string_view digits = name.substr(prefix.size(), kSequenceDigits);
    // Once a kind's prefix and extension match, no other kind can match, so a bad digit ends the
    // search with none.
    for (char c : digits)
      if (c < '0' || c > '9') return std::nullopt;
    std::optional<std::int64_t> sequence = number(digits);
    // Sequence zero is rejected, so valid names start at sequence 1.
    if (!sequence || *sequence == 0) return std::nullopt;
    return SyncFileName{kind, *sequence};
  }
  return std::nullopt;
}

bool writeSyncFile(const fs::path& folder, const SyncFileName& name, std::int64_t clock, std::string_view body,
                   std::error_code& ec) {
  // For example, a Changes file with clock 17 and a 5-byte body gets the magic, "2 changes 17 5",
  // the body's 64-character checksum and a newline. readHeader splits these same six fields on
  // whitespace.
  std::string header = std::string(kMagic) + " " + version(name.kind) + " " + kindName(name.kind) + " " + std::to_string(clock) + " " +
                       std::to_string(body.size()) + " " + hex(body) + "\n";
  std::random_device random;
  // The random number, together with O_EXCL below, keeps concurrent writers of the same name from
  // opening one temporary file: if the name is taken, open fails instead of reusing it.
  fs::path temporary = folder / (std::string(kTemporaryPrefix) + name.name() + "." + std::to_string(random()) + std::string(kTemporarySuffix));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  // fsync runs before the rename so the contents are on disk before the final name appears. errno
  // is captured into ec before close can change it.
  bool written = base::files::writeAll(fd, header.data(), header.size()) && base::files::writeAll(fd, body.data(), body.size()) &&
                 ::fsync(fd) == 0;
  if (!written) ec = std::error_code(errno, std::generic_category());
  ::close(fd);
  // Names are never reused, so a file already there is not ours to replace.
  const fs::path final = folder / name.name();
  if (written && fs::exists(fs::symlink_status(final, ec))) {
    ec = std::make_error_code(std::errc::file_exists);
    written = false;
  }
  // The rename is tried only when writing succeeded and the name was free. Any failure leaves
  // written false, so the temporary file is unlinked.
  if (written && ::rename(temporary.c_str(), final.c_str()) != 0) {
    ec = std::error_code(errno, std::generic_category());
    written = false;
  }
  if (!written) ::unlink(temporary.c_str());
  else base::files::synchronizeItem(folder);  // the rename itself survives a power cut
  return written;
}

namespace {

struct Header {
  std::string kind;
  std::int64_t clock = 0, length = 0;
  std::string checksum;
};

// Reads one line into `line` and parses its six whitespace-separated fields. Versions 1 and 2 are
// accepted and clock and length must be non-negative integers, but kind and checksum are left for
// the caller to check.
std::optional<Header> readHeader(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return std::nullopt;
  std::istringstream fields(line);
  std::string magic, version, clockText, lengthText;
  Header header;
  if (!(fields >> magic >> version >> header.kind >> clockText >> lengthText >> header.checksum)) return std::nullopt;
  std::optional<std::int64_t> clock = number(clockText), length = number(lengthText);
  if (magic != kMagic || (version != "1" && version != "2") || !clock || !length) return std::nullopt;
  header.clock = *clock;
  header.length = *length;
  return header;
}

}  // namespace

std::optional<SyncFileContents> readSyncFile(const fs::path& path, SyncFileKind kind) {
  std::optional<std::string> text = base::files::readWholeTextFile(path, kLargestFile);
  if (!text) return std::nullopt;
  // The header ends at the first newline and everything after it is the body, so the body may
  // itself contain newlines.
  const std::size_t newline = text->find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::istringstream line(text->substr(0, newline));
  std::string unused;
  // The header line is parsed through its own stream, so readHeader's getline cannot read past it
  // into the body.
  std::optional<Header> header = readHeader(line, unused);
  // Cut short (still being copied in), grown or damaged: not there yet, as far as sync is concerned.
  if (!header || header->kind != kindName(kind) || text->size() - newline - 1 != static_cast<std::uintmax_t>(header->length))
    return std::nullopt;
  // For example, a header announcing 5 bytes followed by 3 or 7 bytes reads as none. Only once the
  // lengths match is the body hashed and compared with the header's checksum.
  std::string body = text->substr(newline + 1);
  if (hex(body) != header->checksum) return std::nullopt;
  return SyncFileContents{header->clock, std::move(body)};
}

// Reads only the first line. The body's length and checksum are never checked, so a file still
// being copied in already yields its clock.
std::optional<std::int64_t> syncFileClock(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::optional<Header> header = readHeader(in, line);
  return header ? std::optional<std::int64_t>(header->clock) : std::nullopt;
}

void removeTemporaryFiles(const fs::path& folder) {
  std::error_code ec;
  // If the folder cannot be listed, ec is set and the loop runs zero times; errors from removing a
  // file are ignored as well.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string filename = entry.path().filename().string();
    std::string_view name = filename;
    if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() || !name.starts_with(kTemporaryPrefix) ||
        !name.ends_with(kTemporarySuffix))
      continue;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dot = name.rfind('.');
    // A file is removed only when what remains is a set's name, a dot and a number.
    // ".changes-0000000003.tcs.51234.tmp" strips to "changes-0000000003.tcs.51234", splits at the
    // last dot, and both halves pass. Other hidden .tmp files stay.
    if (dot == std::string_view::npos || !number(name.substr(dot + 1)) || !SyncFileName::parse(name.substr(0, dot))) continue;
    fs::remove(entry.path(), ec);
  }
}

}  // namespace cloud
