#pragma once
// Unpacks an MHT file (MIME HTML, as browsers save pages) into one HTML file and a folder of parts.
#include <filesystem>
#include <string>

class CHMMHTMLUnpacker {
 public:
  // Writes the page as `folder`/`htmlFileName` and every other part into `folder`/`partsFolderName`,
  // and rewrites the page's references (src, href, background, url() in style attributes and style
  // elements, and url() in style-sheet parts) to "partsFolderName/partFile". Parts are matched by
  // Content-Location (absolute, or relative to the page's location) and by "cid:". Part files get
  // generated names, so nothing is ever written outside the folder. False when the file is not
  // MIME or holds no HTML part.
  static bool unpack(const std::filesystem::path& mhtFile, const std::filesystem::path& folder,
                     const std::string& htmlFileName, const std::string& partsFolderName);
};
