#pragma once
// The records of a CHM's "/#SYSTEM" object and the window strings of "/#WINDOWS" and "/#STRINGS".
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/string_encoding.h"
#include "platform/base/value.h"

// #SYSTEM record codes the engine reads.
enum CHMSystemCode : std::uint16_t {
  kCHMSystemContentsFile = 0,
  kCHMSystemHomePage = 2,
  kCHMSystemTitle = 3,
  kCHMSystemLocale = 4,
};

// #WINDOWS entry byte offsets of the strings the engine reads.
enum CHMWindowOffset : std::uint64_t {
  kCHMWindowTitle = 20,
  kCHMWindowContentsFile = 96,
  kCHMWindowHomePage = 104,
};

// The data of the first #SYSTEM record with the code. The walk stops at a record whose length
// reaches past the end of the object, so a lying record (or one after it) gives none.
std::optional<base::Data> chm_systemRecordData(const base::Data& system, std::uint16_t code);

// The Windows LCID of the locale record; none without a record holding four bytes.
std::optional<std::uint32_t> chm_systemLCID(const base::Data& system);

// The string at the start of a #SYSTEM record's data, not trimmed.
std::optional<std::string> chm_systemString(const base::Data& system, std::uint16_t code,
                                            base::StringEncoding encoding);

// The string of the first window entry that yields one, trimmed (an empty string counts).
std::optional<std::string> chm_windowString(const base::Data& windows, const base::Data& strings,
                                            std::uint64_t windowOffset, base::StringEncoding encoding);
