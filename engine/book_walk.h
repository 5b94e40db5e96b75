#pragma once
// Everything the reading screen and the whole-book search ask of an open book: title, identifier,
// home page, contents, spine, and for every page its bytes as served and its plain text, MHT pages
// unpacked first (into the document's folders under the program's home). Walking a book is how a
// book is vetted before the program opens it, and how its tests and fuzz targets exercise it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CHMDocument;

struct CHMBookWalk {
  std::optional<std::string> title, uniqueID;
  std::size_t pages = 0;  // pages read
};

CHMBookWalk CHMWalkBook(CHMDocument& document);

// Where the reader last was in a book: the reading screen starts at that page, else at the home page,
// else at that chapter of the spine, else at its first.
struct CHMStartPlace {
  std::optional<std::string> pagePath;
  std::int64_t pageIndex = -1;
};

// What showing the book's first page needs, walked first: the book's system objects and contents,
// and each page the reading screen may start at (the stored page, the home page, the stored chapter,
// the first chapter) as served, with every object it makes the web view fetch (a thousand objects at
// most: the rest wait for the whole walk). The object paths read.
std::vector<std::string> CHMWalkFirstPages(CHMDocument& document, const CHMStartPlace& start);
