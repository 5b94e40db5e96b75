#pragma once
// A stand-in for the page's annotator on the scripted engine: it answers the selection, range and
// rectangle questions the reading screen asks, from values a test sets, and records the drawing calls.
// Ranges are told apart by their character-range text; each has a rectangle (by default a line at the
// top of the page).
#include <map>
#include <optional>
#include <string>

#include "platform/base/value.h"
#include "platform/ui/geometry.h"
#include "reader/chm_records.h"
#include "tests/support/scripted_engine.h"

namespace reading_testing {

struct PageAnnotator {
  // The selection: its text, its range (none: nothing selected) and what annotateSelection answers
  // (a JSON text; none: no answer).
  std::string selectedText;
  std::optional<base::Dictionary> selectionRange;
  std::optional<std::string> annotateAnswer;
  // Rectangles by character-range text; ranges not listed lie at `defaultRect`, and those listed
  // as none are not in the page.
  std::map<std::string, std::optional<ui::Rect>> rects;
  ui::Rect defaultRect{{30, 120}, {200, 20}};

  void install(testing_support::ScriptedEngine& engine);
  std::optional<ui::Rect> rectOf(const base::Value& range) const;
};

// A range as the page script describes one: a node path, JSON character offsets and the text.
base::Dictionary rangeDictionary(int start, int end, const std::string& content);
std::shared_ptr<WPJDOMTextRange> range(int start, int end, const std::string& content);
// The character-range text of rangeDictionary(start, end, …).
std::string chars(int start, int end);

}  // namespace reading_testing
