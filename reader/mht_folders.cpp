#include "reader/mht_folders.h"

#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"

std::optional<base::URL> CHMMHTBookFolderURL(const std::optional<std::string>& uniqueID) {
  if (!uniqueID || !wpj_isSafePathComponent(*uniqueID)) return std::nullopt;
  return wpj_appLibraryURL().URLByAppendingPathComponent("WPJKIT.PRIVATE_DOCUMENTS").URLByAppendingPathComponent(*uniqueID);
}
