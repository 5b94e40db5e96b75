/*
 * Round-trips a WPJDOMTextRange through the keyed archive, the dictionary and the JSON string,
 * then feeds it JSON of the wrong shape. Unset content is left out of the archive but written as
 * null in the dictionary and JSON. Fields of the wrong type stay unset and unknown keys are
 * ignored. A non-object top level, or an archive without its frame, yields nothing.
 */
#include <gtest/gtest.h>

#include "toolkit/model/wpj_dom_text_range.h"

TEST(WPJDOMTextRange, ArchiveDictionaryAndJSONForms) {
  WPJDOMTextRange range;
  range.setNodeSerialization("0/1/3:0,0/1/3:1");
  range.setCharacterRangeSerialization("12,40");
  // content stays nil

  base::Data archive = wpj_archivedData(range);
  auto coder = base::KeyedUnarchiver::unarchiverForReadingFromData(archive);
  ASSERT_TRUE(coder);
  EXPECT_TRUE(coder->containsValueForKey("nodeSerialization"));
  EXPECT_TRUE(coder->containsValueForKey("characterRangeSerialization"));
  EXPECT_FALSE(coder->containsValueForKey("content"));
  auto back = wpj_unarchivedObject<WPJDOMTextRange>(archive);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, range);

  base::Dictionary dictionary = wpj_dictionaryRepresentation(range);
  EXPECT_TRUE(dictionary.at("content").isNull());
  EXPECT_EQ(wpj_stringRepresentation(range),
            R"({"characterRangeSerialization":"12,40","content":null,"nodeSerialization":"0/1/3:0,0/1/3:1"})");
  EXPECT_EQ(*wpj_initWithDictionary<WPJDOMTextRange>(dictionary), range);
}

TEST(WPJDOMTextRange, PageAnswersOfTheWrongShapeAreIgnored) {
  auto range = wpj_initWithJSONDictionary<WPJDOMTextRange>(
      R"({"nodeSerialization": 7, "content": "quote", "evil": "x", "characterRangeSerialization": ["a"]})");
  ASSERT_TRUE(range);
  // nodeSerialization was a number and characterRangeSerialization an array, so both stay unset
  // while the well-typed content is taken.
  EXPECT_FALSE(range->nodeSerialization());
  EXPECT_FALSE(range->characterRangeSerialization());
  EXPECT_EQ(range->content(), "quote");
  EXPECT_FALSE(wpj_initWithJSONDictionary<WPJDOMTextRange>("[1]"));
  EXPECT_FALSE(wpj_unarchivedObject<WPJDOMTextRange>(base::Data{'{', '}'}));
}
