/*
 * Keeps header fields as an ordered list of name/value pairs, duplicates included, and finds them
 * by a case-blind name match. headerParameters splits a field value into its semicolon-separated
 * parameters, using the blank trimming defined here.
 */
#include "platform/http/header_fields.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace http {

namespace {

// Case folding is ASCII, one byte at a time. The cast to unsigned char keeps bytes above 0x7F from
// reaching std::tolower as negative values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string_view trimmedBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns the first match in sending order, so of two fields with the same name the earlier one
// wins.
std::optional<std::string> HeaderFields::value(std::string_view name) const {
  for (const auto& [n, v] : fields_)
    if (sameName(n, name)) return v;
  return std::nullopt;
}

std::size_t HeaderFields::count(std::string_view name) const {
  return std::count_if(fields_.begin(), fields_.end(), [&](const auto& field) { return sameName(field.first, name); });
}

// Removing first and appending afterwards moves the field to the end of the list.
void HeaderFields::set(std::string_view name, std::string value) {
  remove(name);
  fields_.emplace_back(std::string(name), std::move(value));
}

void HeaderFields::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HeaderFields::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
}

std::vector<std::pair<std::string, std::string>> headerParameters(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  // The test is "<=" so a trailing empty piece after a final ";" is visited and skipped; i then
  // steps past the end and the loop stops.
  while (i <= text.size()) {
    // One parameter runs to the next semicolon outside quotes.
    std::size_t end = i;
    bool quoted = false;
    while (end < text.size() && (quoted || text[end] != ';')) {
      // Quotes only toggle: no backslash escape is honoured, and an unmatched quote runs to the
      // end of the text.
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string_view piece = trimmedBlanks(text.substr(i, end - i));
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      // A piece without "=" keeps its whole text as the name and gets an empty value, as
      // "multipart/form-data" does at the front of a Content-Type.
      std::string name = base::lowercased(trimmedBlanks(piece.substr(0, eq)));
      std::string value;
      if (eq != std::string_view::npos) {
        std::string_view v = trimmedBlanks(piece.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        value = std::string(v);
      }
      out.emplace_back(std::move(name), std::move(value));
    }
    i = end + 1;
  }
  return out;
}

}  // namespace http
