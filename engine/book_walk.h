#pragma once
// Everything the reading screen and the whole-book search ask of an open book: title, identifier,
// home page, contents, spine, and for every page its bytes as served and its plain text, MHT pages
// unpacked first (into the document's folders under the program's home). Walking a book is how a
// book is vetted before the program opens it, and how its tests and fuzz targets exercise it.
#include <cstddef>
#include <optional>
#include <string>

class CHMDocument;

struct CHMBookWalk {
  std::optional<std::string> title, uniqueID;
  std::size_t pages = 0;  // pages read
};

CHMBookWalk CHMWalkBook(CHMDocument& document);
