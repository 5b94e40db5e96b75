#pragma once
// The text encoding a CHM's Windows locale implies.
#include <cstdint>

#include "platform/base/string_encoding.h"

// The platform encoding of a Windows LCID's code page; none for an LCID the table does not list.
base::StringEncoding CHMEncodingForLCID(std::uint32_t lcid);
