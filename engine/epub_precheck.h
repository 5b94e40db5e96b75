#pragma once
// libepub dereferences parts of a book without checking them (a rootfile without full-path or
// media-type, a package without metadata, a manifest item without id, a spine item without idref,
// a navigation point without a label), reads whatever sizes the archive states, looks every spine
// item up from the front of the manifest and bubble-sorts navigation points. Before libepub sees a
// book, its container, package and navigation files are read here with libzip and parsed with the
// very reader calls libepub makes, so that what is checked is what libepub will build; the book is
// refused when libepub would trip over it or when it exceeds a budget of engine/book_budgets.h.
#include <string>

class EPUBArchive;

struct EPUBPrecheck {
  bool safeForLibepub = false;
  // The items of the spine libepub builds: its spine iterator must not be asked for more (nor for a
  // spine without items).
  size_t spineItems = 0;
  // The package file libepub opens.
  std::string rootFilePath;
};

EPUBPrecheck CHMEPUBPrecheck(EPUBArchive& archive);
