/*
 * Decompresses a gzip file into a newly created file, reading and inflating kPieceSize bytes at a
 * time, and accepts several members in a row by resetting the inflater after each one ends. It
 * tracks whether a member is open, so a file cut off mid-member or holding no member at all fails.
 * It stops as soon as the output would pass the caller's limit.
 */
#include "platform/archive/gzip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/archive/archive_error.h"
#include "platform/archive/extraction.h"
#include "platform/archive/piece_size.h"

namespace fs = std::filesystem;

namespace archive {

namespace {

struct Inflater {
  z_stream stream{};
  bool ready = false;
  // 16 + window bits: gzip wrapping only, so a file that is not gzip is an error, never copied through.
  bool start() { return ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool gunzipFile(const fs::path& source, const fs::path& destination, std::uint64_t maximumSize, base::Error* error) {
  const std::string name = source.filename().string();
  // Descriptor closes the source and the output on every early return.
  Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return fail(error, ArchiveErrorCode::Unreadable, "cannot read " + name);
  Descriptor out{extraction::createFile(destination, error)};
  if (out.fd < 0) return false;
  Inflater inflater;
  if (!inflater.start()) return fail(error, ArchiveErrorCode::Corrupt, "cannot decompress " + name);
  z_stream& stream = inflater.stream;
  std::vector<unsigned char> input(kPieceSize), output(kPieceSize);
  std::uint64_t written = 0;
  // inMember means bytes have been fed since the last member ended; sawMember means at least one
  // member ended.
  bool inMember = false, sawMember = false;
  for (;;) {
    ssize_t n = ::read(in.fd, input.data(), input.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error, ArchiveErrorCode::Unreadable, "cannot read " + name);
    if (n == 0) break;
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(n);
    for (bool more = true; more;) {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      if (stream.avail_in > 0) inMember = true;
      int rc = inflate(&stream, Z_NO_FLUSH);
      if (rc == Z_BUF_ERROR) break;  // nothing pending: more input is needed
      if (rc != Z_OK && rc != Z_STREAM_END) return fail(error, ArchiveErrorCode::Corrupt, name + " is not intact gzip data");
      const std::size_t produced = output.size() - stream.avail_out;
      // written never exceeds maximumSize, so the subtraction cannot wrap.
      if (produced > maximumSize - written)
        return fail(error, ArchiveErrorCode::TooLarge, name + " decompresses to more than the free space allows");
      written += produced;
      if (!extraction::writeToFile(out.fd, output.data(), produced, destination, error)) return false;
      if (rc == Z_STREAM_END) {  // another member may follow
        inMember = false;
        sawMember = true;
        // The reset keeps the unread input, which the next pass decodes as the next member's
        // header; trailing bytes that are not gzip then fail as Corrupt.
        inflateReset(&stream);
      }
      // A full output piece may leave more output pending even when no input remains.
      more = stream.avail_in > 0 || stream.avail_out == 0;
    }
  }
  if (inMember || !sawMember) return fail(error, ArchiveErrorCode::Corrupt, name + " is truncated");
  int fd = out.fd;
  // Released first so the destructor does not close it again and a failing close can still be
  // reported.
  out.fd = -1;
  return ::close(fd) == 0 || fail(error, ArchiveErrorCode::WriteFailed, "cannot write " + destination.filename().string());
}

}  // namespace archive
