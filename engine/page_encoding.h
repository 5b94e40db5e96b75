#pragma once
// The two sources of a page's encoding that its bytes hold: the charset its meta element declares,
// and the detector's guess.
#include "platform/base/string_encoding.h"
#include "platform/base/value.h"

// The charset the page's first 1024 bytes declare (<meta charset=…>, or a Content-Type meta's
// charset); UTF-8 when they do not parse, none when they declare none.
base::StringEncoding CHMMetaEncodingForData(const base::Data& bytes);

// uchardet's guess over every byte; none when it has none.
base::StringEncoding CHMChardetEncodingForData(const base::Data& bytes);
