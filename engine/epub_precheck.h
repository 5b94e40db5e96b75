#pragma once
// libepub dereferences parts of a book without checking them (a rootfile without full-path or
// media-type, a package without metadata, a manifest item without id, a spine itemref without
// idref, a navigation point without a label) and walks an empty spine off its end. Books are looked
// at here first, with minizip and libxml2, and refused when libepub would trip over them.
class EPUBArchive;

struct EPUBPrecheck {
  bool safeForLibepub = false;
  // libepub's spine iterator must not be asked for a spine without items.
  bool hasSpineItems = false;
};

EPUBPrecheck CHMEPUBPrecheck(EPUBArchive& archive);
