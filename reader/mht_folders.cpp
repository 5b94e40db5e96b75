/*
 * Builds a book's MHT folder URL from its identifier.
 */
#include "reader/mht_folders.h"

#include "toolkit/foundation/safe_path.h"

std::optional<base::URL> CHMMHTBookFolderURL(CHMDocument& document) {
  std::optional<std::string> identifier = document.uniqueID();
  // If either check fails there is no folder, never the bare MHT root.
  if (!identifier || !wpj_isSafePathComponent(*identifier)) return std::nullopt;
  return document.mhtExtrationURL().URLByAppendingPathComponent(*identifier);
}
