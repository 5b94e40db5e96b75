/*
 * Builds the table once, on the first call, from three optional strings: nil travels as null, and
 * a non-string value leaves the member unchanged.
 */
#include "toolkit/model/wpj_dom_text_range.h"

const WPJPropertyTable<WPJDOMTextRange>& WPJDOMTextRange::wpj_propertyTable() {
  static const auto table = WPJPropertyTable<WPJDOMTextRange>("WPJDOMTextRange")
                                .property("nodeSerialization", &WPJDOMTextRange::nodeSerialization_)
                                .property("characterRangeSerialization", &WPJDOMTextRange::characterRangeSerialization_)
                                .property("content", &WPJDOMTextRange::content_);
  return table;
}
