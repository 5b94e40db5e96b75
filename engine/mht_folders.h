#pragma once
// Where an unpacked MHT page of a book lives on disk, and which part file a page request names.
// Every name here comes from the book or from a page request, so each is checked to be one safe
// path component before it becomes part of a path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kCHMMHTRootFolderName = "WPJKIT.PRIVATE_DOCUMENTS";
inline constexpr const char* kCHMMHTPartsMarker = "tomelet_mht_parts";

// The folder of one book's unpacked pages: root / identifier. None when the identifier (which an
// EPUB takes from the book itself) is not one safe path component.
std::optional<std::filesystem::path> CHMMHTBookFolder(const std::filesystem::path& root, std::string_view identifier);

struct CHMMHTFolders {
  std::string digest;                  // MD5 of the decoded page path, 32 upper-case hex digits
  std::filesystem::path bookFolder;    // root / identifier
  std::filesystem::path pageFolder;    // book folder / digest
  std::filesystem::path pageFile;      // page folder / digest
  std::string partsFolderName;         // "digest|tomelet_mht_parts"
  std::filesystem::path stagingFolder; // book folder / "digest__"
  std::filesystem::path rawCopy;       // caches / "identifier-digest": one per book and page

  // `objectPath` as requested (maybe percent-encoded, maybe with a fragment). None when the
  // identifier is not a safe component.
  static std::optional<CHMMHTFolders> forPage(const std::filesystem::path& root, const std::filesystem::path& caches,
                                              std::string_view identifier, std::string_view objectPath);
};

// The file a request for a part names: root / identifier / digest / parts folder / file, where the
// request's last folder is "digest|…" with exactly one "|" and a 32-hex-digit digest. None otherwise.
std::optional<std::filesystem::path> CHMMHTPartFile(const std::filesystem::path& root, std::string_view identifier,
                                                    std::string_view requestPath);
