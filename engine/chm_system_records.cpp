/*
 * Reads tagged records from a #SYSTEM object and window strings from #WINDOWS entries into
 * #STRINGS. The chm_ reading helpers return optionals, and any none ends the walk or the lookup,
 * so a short or lying object gives none.
 */
#include "engine/chm_system_records.h"

#include "engine/chm_bytes.h"
#include "toolkit/foundation/string_extensions.h"

std::optional<base::Data> chm_systemRecordData(const base::Data& system, std::uint16_t code) {
  // Records start after a 4-byte header. Each record is a 2-byte code, a 2-byte length, then its
  // data. A record at 4 with length 10 has its data at 8 to 18, and the next record starts at 18.
  std::uint64_t offset = 4;
  for (;;) {
    auto recordCode = chm_uint16ByOffset(system, offset);
    auto length = chm_uint16ByOffset(system, offset + 2);
    // The end of the object is reached without the code. The offset grows by at least 4 per
    // record, so the walk always ends.
    if (!recordCode || !length) return std::nullopt;
    std::uint64_t data = offset + 4;
    // The length is 16-bit, so this sum cannot overflow.
    if (data + *length > system.size()) return std::nullopt;
    if (*recordCode == code)
      return base::Data(system.begin() + static_cast<std::ptrdiff_t>(data),
                        system.begin() + static_cast<std::ptrdiff_t>(data + *length));
    offset = data + *length;
  }
}

std::optional<std::uint32_t> chm_systemLCID(const base::Data& system) {
  auto record = chm_systemRecordData(system, kCHMSystemLocale);
  if (!record) return std::nullopt;
  // Only the first four bytes are read; a longer record is accepted.
  auto lcid = chm_uint32ByOffset(*record, 0);
  if (!lcid) return std::nullopt;
  return static_cast<std::uint32_t>(*lcid);
}

std::optional<std::string> chm_systemString(const base::Data& system, std::uint16_t code,
                                            base::StringEncoding encoding) {
  if (system.size() < 5) return std::nullopt;
  auto record = chm_systemRecordData(system, code);
  if (!record) return std::nullopt;
  return chm_stringByOffset(*record, 0, encoding);
}

std::optional<std::string> chm_windowString(const base::Data& windows, const base::Data& strings,
                                            std::uint64_t windowOffset, base::StringEncoding encoding) {
  auto count = chm_uint32ByOffset(windows, 0);
  auto entrySize = chm_uint32ByOffset(windows, 4);
  // A string offset must lie inside its own entry.
  if (!count || !entrySize || windowOffset + 4 > *entrySize) return std::nullopt;
  for (std::uint64_t i = 0; i < *count; ++i) {
    // Entry i starts at 8 + i * entrySize; with an entry size of 196, the second entry is at 204.
    std::uint64_t entry = 8 + i * *entrySize;
    if (entry >= windows.size()) break;  // count and size lie: the entries end with the object
    auto stringOffset = chm_uint32ByOffset(windows, entry + windowOffset);
    if (!stringOffset) break;
    // An entry whose offset yields no string is skipped.
    if (auto text = chm_stringByOffset(strings, *stringOffset, encoding)) return wpj_trimmedString(*text);
  }
  return std::nullopt;
}
