/*
 * Looks a key up in a bundle's per-language JSON tables. It tries each preferred tag, then that
 * tag's bare language, then English. Every table read is cached under a mutex for the life of the
 * process.
 */
#include "platform/base/localized_strings.h"

#include <map>

#include "platform/base/file_helpers.h"
#include "platform/base/locale.h"
#include "platform/base/mutex.h"
#include "platform/base/value.h"

namespace base {

namespace {

Mutex tablesMutex;
std::map<std::filesystem::path, Dictionary> tables GUARDED_BY(tablesMutex);

// Tables are read once per process and never dropped; a missing or malformed file reads as an empty table.
const Dictionary& tableAt(const std::filesystem::path& path) {
  // The lock is held across the file read, so a table is loaded only once. Entries are never
  // erased and map nodes do not move, so returned references stay valid.
  MutexLock lock(tablesMutex);
  auto it = tables.find(path);
  if (it != tables.end()) return it->second;
  Dictionary table;
  if (auto text = files::readWholeTextFile(path, files::kSmallFileLimit))
    if (auto json = Value::fromJSON(*text); json && json->dictionary()) table = *json->dictionary();
  return tables.emplace(path, std::move(table)).first->second;
}

}  // namespace

std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view table) {
  std::vector<std::string> languages;
  for (const std::string& tag : preferredLanguages()) {
    languages.push_back(tag);
    // "pt-BR" is followed directly by "pt", before the next preferred tag.
    if (auto dash = tag.find('-'); dash != std::string::npos) languages.push_back(tag.substr(0, dash));
  }
  // "en" may already be listed; a second lookup is served from the cache.
  languages.push_back("en");
  for (const std::string& language : languages) {
    const Dictionary& strings = tableAt(bundle.resourcePath() / (language + ".lproj") / (std::string(table) + ".strings.json"));
    auto it = strings.find(std::string(key));
    // Values that are not strings are skipped, and the search goes on.
    if (it != strings.end() && it->second.string()) return *it->second.string();
  }
  return std::string(key);
}

}  // namespace base
