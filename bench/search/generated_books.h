#pragma once
// Large books for the search benchmark, the same text as a CHM and as an EPUB, and a Japanese book.
#include <filesystem>
#include <string>

namespace search_bench {

struct GeneratedBook {
  std::filesystem::path file;
  std::size_t pages = 0;
  std::size_t htmlBytes = 0;
};

// Terms planted in the generated English text.
inline constexpr const char* kRareTerm = "Zanzibarite";       // on three pages
inline constexpr const char* kFrequentTerm = "river";         // dozens of times on every page
inline constexpr const char* kMissingTerm = "qwertzuiopa";
inline constexpr const char* kCJKRareTerm = "薔薇園";
inline constexpr const char* kCJKFrequentTerm = "猫";
inline constexpr const char* kCJKMissingTerm = "麒麟児";

// English pages of about 25 KB until `bytes` of HTML are written; `epub` gets the same pages.
void makeEnglishBooks(const std::filesystem::path& work, std::size_t bytes, GeneratedBook& chm, GeneratedBook& epub);
// Japanese pages (UTF-8) until `bytes` of HTML are written.
GeneratedBook makeCJKBook(const std::filesystem::path& work, std::size_t bytes);

}  // namespace search_bench
