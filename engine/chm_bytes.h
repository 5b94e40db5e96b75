#pragma once
// Little-endian readers over an object's bytes. Every read stays inside the bytes: a value that
// would reach past the end is none.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/string_encoding.h"
#include "platform/base/value.h"

std::optional<std::uint16_t> chm_uint16ByOffset(const base::Data& data, std::uint64_t offset);
// The 32-bit value widened to 64 bits.
std::optional<std::uint64_t> chm_uint32ByOffset(const base::Data& data, std::uint64_t offset);
// The zero-terminated string at the offset, decoded; none without a zero before the end, or when
// the bytes are not valid in the encoding.
std::optional<std::string> chm_stringByOffset(const base::Data& data, std::uint64_t offset,
                                              base::StringEncoding encoding);
