/*
 * Implements the scripted page annotator. `install` registers handlers on the scripted engine for
 * the selection text, the selection range, `annotateSelection` and the two rectangle queries. Each
 * handler reads the struct's fields when it is called, through the captured `this`, so a test can
 * change them after installing. Rectangle answers look a range up by its
 * `characterRangeSerialization` string in `rects` and otherwise use `defaultRect`. The free
 * helpers build ranges whose character text is exactly the key format `rects` uses.
 */
#include "tests/reader/screen/page_annotator.h"

#include "toolkit/model/property_model.h"

namespace reading_testing {

using testing_support::ScriptedEngine;

namespace {

// Serialises a rectangle as a dictionary with `X`, `Y`, `Width` and `Height` keys, the shape the
// rectangle answers are given in.
base::Value rectJSON(const ui::Rect& r) {
  return base::Value(base::Dictionary{{"X", r.origin.x}, {"Y", r.origin.y}, {"Width", r.size.width}, {"Height", r.size.height}});
}

}  // namespace

// Produces the JSON text of a start/end pair. This same string is both a range's
// `characterRangeSerialization` and a key into `rects`, so a test writes `rects[chars(0, 4)]` to
// place the range built by `range(0, 4, …)`.
std::string chars(int start, int end) {
  return base::Value(base::Dictionary{{"start", start}, {"end", end}}).toJSON();
}

base::Dictionary rangeDictionary(int start, int end, const std::string& content) {
  // The node path is fixed at `"0/1"`, so ranges built here differ only in their character offsets
  // and content.
  return {{"nodeSerialization", "0/1"}, {"characterRangeSerialization", chars(start, end)}, {"content", content}};
}

std::shared_ptr<WPJDOMTextRange> range(int start, int end, const std::string& content) {
  return wpj_initWithDictionary<WPJDOMTextRange>(rangeDictionary(start, end, content));
}

// A range without a string `characterRangeSerialization` gets no rectangle. A listed key returns
// its stored value, which may itself be none (not in the page). Any other key gets `defaultRect`.
std::optional<ui::Rect> PageAnnotator::rectOf(const base::Value& range) const {
  const base::Value* key = range.find("characterRangeSerialization");
  if (!key || !key->string()) return std::nullopt;
  auto it = rects.find(*key->string());
  return it == rects.end() ? std::optional<ui::Rect>(defaultRect) : it->second;
}

void PageAnnotator::install(ScriptedEngine& engine) {
  // Builds a handler that completes every call with the same fixed value; used below for the
  // drawing calls.
  auto answer = [](std::optional<base::Value> value) {
    return [value](const ScriptedEngine::Script&, web::ScriptCompletion done) { done(value); };
  };
  // These handlers capture `this`, so the annotator must outlive the engine's use of them.
  engine.answerScript("window.getSelection().toString()", [this](const ScriptedEngine::Script&, web::ScriptCompletion done) {
    done(base::Value(selectedText));
  });
  engine.answerFunction("WPJWebViewAnnotator.getSelectionDOMTextRange",
                        [this](const ScriptedEngine::Script&, web::ScriptCompletion done) {
                          // With no selection range set, the answer is an empty dictionary, not an
                          // absent value.
                          done(base::Value(selectionRange.value_or(base::Dictionary{})));
                        });
  engine.answerFunction("WPJWebViewAnnotator.annotateSelection", [this](const ScriptedEngine::Script&, web::ScriptCompletion done) {
    done(annotateAnswer ? std::optional<base::Value>(*annotateAnswer) : std::nullopt);
  });
  engine.answerFunction("WPJWebViewAnnotator.getDOMTextRangeRect", [this](const ScriptedEngine::Script& s, web::ScriptCompletion done) {
    // Only the first argument is read; a call without arguments, or a range with no rectangle,
    // completes with no value. A found rectangle is sent as JSON text, not as a dictionary.
    auto rect = s.call && !s.call->arguments.empty() ? rectOf(s.call->arguments[0]) : std::nullopt;
    done(rect ? std::optional<base::Value>(rectJSON(*rect).toJSON()) : std::nullopt);
  });
  engine.answerFunction("WPJWebViewAnnotator.getDOMTextRangeRects", [this](const ScriptedEngine::Script& s, web::ScriptCompletion done) {
    // Each input range maps to a rectangle dictionary or a null value in the same position, so
    // results stay aligned with the ranges. A missing or non-array argument yields an empty array,
    // and the whole array is sent as JSON text.
    base::Array found;
    if (s.call && !s.call->arguments.empty() && s.call->arguments[0].array()) {
      for (const auto& range : *s.call->arguments[0].array()) {
        auto rect = rectOf(range);
        found.push_back(rect ? rectJSON(*rect) : base::Value());
      }
    }
    done(base::Value(base::Value(found).toJSON()));
  });
  // The drawing calls all complete with no value.
  for (const char* drawing : {"annotateCharRangeInfos", "annotateCharRanges", "updateAnnotation", "deleteAnnotation",
                              "scrollAnnotationIntoVisible"})
    engine.answerFunction(std::string("WPJWebViewAnnotator.") + drawing, answer(std::nullopt));
}

}  // namespace reading_testing
