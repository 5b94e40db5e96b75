/*
 * Builds the named property table that archives and restores a CHMReadPosition, one string key per
 * field. The bounding rects get their own getter and setter that convert between the optional
 * array and a null-or-array value.
 */
#include "reader/chm_read_position.h"

const WPJPropertyTable<CHMReadPosition>& CHMReadPosition::wpj_propertyTable() {
  // A function-local static, so the table is built once on the first call and the same instance is
  // returned by reference after that.
  static const auto table =
      WPJPropertyTable<CHMReadPosition>("CHMReadPosition")
          .property("pageIndex", &CHMReadPosition::pageIndex_)
          .property("pagePath", &CHMReadPosition::pagePath_)
          .property("pageTitle", &CHMReadPosition::pageTitle_)
          .property("domTextRange", &CHMReadPosition::domTextRange_)
          .property(
              "boundingRects",
              [](const CHMReadPosition& p) { return p.boundingRects_ ? base::Value(*p.boundingRects_) : base::Value(); },
              [](CHMReadPosition& p, const base::Value& v) {
                // A null value clears the rects and an array replaces them. A value of any other
                // kind leaves the current rects unchanged.
                if (v.isNull()) p.boundingRects_.reset();
                else if (v.array()) p.boundingRects_ = *v.array();
              })
          .property("pageYOffset", &CHMReadPosition::pageYOffset_);
  return table;
}
