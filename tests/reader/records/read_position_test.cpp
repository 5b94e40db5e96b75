/*
 * Tests CHMReadPosition's serialized forms and CHMAnnotation's colour table. A position is written
 * to a binary archive, a dictionary and a JSON string, and each is read back and compared field by
 * field with expectSameFields. A JSON answer with wrongly typed fields still reads, with those
 * fields left at their defaults. The colour tests compare colorForType with fixed hue, saturation
 * and brightness values, and check that types outside the table fall back to type 0.
 */
#include <gtest/gtest.h>

#include "reader/chm_read_position.h"
#include "reader/chm_records.h"

namespace {

// Sets every field that expectSameFields compares except pageIndex, which stays at its default.
// The y offset is larger than 32 bits can hold, so each round trip must carry it at full width.
CHMReadPosition samplePosition() {
  CHMReadPosition position;
  position.setPagePath("/chapter 1.html");
  position.setPageTitle("Chapter 1");
  auto range = std::make_shared<WPJDOMTextRange>();
  range->setNodeSerialization("0/2/1:0");
  range->setContent("It was a bright cold day");
  position.setDomTextRange(range);
  position.setBoundingRects(base::Array{base::Dictionary{{"top", 12.5}, {"left", 3}}});
  position.setPageYOffset(1234567890123);
  return position;
}

void expectSameFields(const CHMReadPosition& a, const CHMReadPosition& b) {
  EXPECT_EQ(a.pageIndex(), b.pageIndex());
  EXPECT_EQ(a.pagePath(), b.pagePath());
  EXPECT_EQ(a.pageTitle(), b.pageTitle());
  // Presence is compared first, so the dereference below only runs when both ranges exist.
  ASSERT_EQ(!a.domTextRange(), !b.domTextRange());
  if (a.domTextRange()) EXPECT_EQ(*a.domTextRange(), *b.domTextRange());
  EXPECT_EQ(a.boundingRects(), b.boundingRects());
  EXPECT_EQ(a.pageYOffset(), b.pageYOffset());
}

}  // namespace

TEST(CHMReadPosition, ArchiveAndDictionaryRoundTrips) {
  EXPECT_EQ(CHMReadPosition().pageIndex(), -1);
  CHMReadPosition position = samplePosition();
  auto unarchived = CHMReadPosition::unarchive(position.archivedData());
  ASSERT_TRUE(unarchived);
  expectSameFields(*unarchived, position);

  base::Dictionary dictionary = wpj_dictionaryRepresentation(position);
  ASSERT_TRUE(dictionary.at("domTextRange").dictionary());  // the range in its own dictionary form
  EXPECT_EQ(*dictionary.at("domTextRange").find("content")->string(), "It was a bright cold day");
  expectSameFields(*wpj_initWithDictionary<CHMReadPosition>(dictionary), position);
  expectSameFields(*wpj_initWithJSONDictionary<CHMReadPosition>(wpj_stringRepresentation(position)), position);

  // An empty value archives and reads back empty.
  auto empty = CHMReadPosition::unarchive(CHMReadPosition().archivedData());
  ASSERT_TRUE(empty);
  expectSameFields(*empty, CHMReadPosition());
  // Bytes that are no archive give an empty result rather than a default position.
  EXPECT_FALSE(CHMReadPosition::unarchive(base::Data{1, 2, 3}));
}

TEST(CHMReadPosition, PageScriptAnswersAreTypeChecked) {
  auto position = wpj_initWithJSONDictionary<CHMReadPosition>(R"json({
      "pageIndex": "seven", "pagePath": ["/x"], "pageTitle": "Title",
      "domTextRange": "not a range", "boundingRects": {"top": 1}, "pageYOffset": 42, "script": "alert(1)"})json");
  ASSERT_TRUE(position);
  // Each field of the wrong JSON type is left unset or at -1. The correctly typed fields and the
  // extra "script" key do not stop the rest from being read.
  EXPECT_EQ(position->pageIndex(), -1);
  EXPECT_FALSE(position->pagePath());
  EXPECT_EQ(position->pageTitle(), "Title");
  EXPECT_FALSE(position->domTextRange());
  EXPECT_FALSE(position->boundingRects());
  EXPECT_EQ(position->pageYOffset(), 42);
}

TEST(CHMAnnotation, ColourTable) {
  using ui::Color;
  // Colours match within 1e-9 per channel, because a conversion from HSB may not be bit-identical.
  // Full opacity is also required.
  auto near = [](const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 1e-9 && std::abs(a.green - b.green) < 1e-9 && std::abs(a.blue - b.blue) < 1e-9 &&
           a.alpha == 1;
  };
  EXPECT_TRUE(near(CHMAnnotation::colorForType(0, false), Color::colorWithHSBA(0.15, 0.75, 1.0)));
  EXPECT_TRUE(near(CHMAnnotation::colorForType(1, true), Color::colorWithHSBA(0.66, 0.60, 0.38)));
  EXPECT_TRUE(near(CHMAnnotation::colorForType(4, false), Color::colorWithHSBA(0.74, 0.41, 1.0)));
  // -1, 6 and 1000 are all outside types 0 to 5, so they must give type 0's colour for both values
  // of the flag.
  for (std::int64_t outside : {-1, 6, 1000}) {
    EXPECT_EQ(CHMAnnotation::colorForType(outside, false), CHMAnnotation::colorForType(0, false));
    EXPECT_EQ(CHMAnnotation::colorForType(outside, true), CHMAnnotation::colorForType(0, true));
  }
  // Type 5's colour ignores the flag, while type 3's depends on it.
  EXPECT_EQ(CHMAnnotation::colorForType(5, false), CHMAnnotation::colorForType(5, true));
  EXPECT_NE(CHMAnnotation::colorForType(3, false), CHMAnnotation::colorForType(3, true));
}
