#pragma once
// A range of text in a page as the page script describes it: two serializations that only the script
// reads, and the text itself. Kept in archives (reading positions, highlights, bookmarks), turned into
// dictionaries and handed back to the script as JSON.
#include <optional>
#include <string>

#include "toolkit/model/property_model.h"

class WPJDOMTextRange {
 public:
  static const WPJPropertyTable<WPJDOMTextRange>& wpj_propertyTable();

  const std::optional<std::string>& nodeSerialization() const { return nodeSerialization_; }
  void setNodeSerialization(std::optional<std::string> v) { nodeSerialization_ = std::move(v); }
  const std::optional<std::string>& characterRangeSerialization() const { return characterRangeSerialization_; }
  void setCharacterRangeSerialization(std::optional<std::string> v) { characterRangeSerialization_ = std::move(v); }
  const std::optional<std::string>& content() const { return content_; }
  void setContent(std::optional<std::string> v) { content_ = std::move(v); }

  friend bool operator==(const WPJDOMTextRange&, const WPJDOMTextRange&) = default;

 private:
  std::optional<std::string> nodeSerialization_, characterRangeSerialization_, content_;
};
