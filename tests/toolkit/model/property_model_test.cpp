/*
 * Defines small value classes through WPJPropertyTable, naming each member once, and checks what
 * the model derives from those tables. This covers the property list, with a class's own
 * properties before inherited ones, and dictionary and JSON forms that write nil as null. It also
 * covers nested objects, setting from a dictionary, and a keyed archive whose byte form is pinned.
 * ReadPosition shows both kinds of entry: a member pointer, and a getter/setter pair that converts
 * the value both ways. It chains Position's table through inherit.
 */
#include <gtest/gtest.h>

#include "platform/base/object.h"
#include "toolkit/model/property_model.h"

namespace {

// A value object made the way the Reader's are: plain members listed once in a table.
class Range : public base::Object {
 public:
  std::optional<std::string> container;
  long long offset = 0;

  // The function-local static builds the table on the first call, and every later call returns
  // that same object.
  static const WPJPropertyTable<Range>& wpj_propertyTable() {
    static const auto table =
        WPJPropertyTable<Range>("Range").property("container", &Range::container).property("offset", &Range::offset);
    return table;
  }
};

class Position : public base::Object {
 public:
  std::string pagePath;
  double scroll = 0;
  bool ended = false;
  std::vector<std::string> tags;

  static const WPJPropertyTable<Position>& wpj_propertyTable() {
    static const auto table = WPJPropertyTable<Position>("Position")
                                  .property("pagePath", &Position::pagePath)
                                  .property("scroll", &Position::scroll)
                                  .property("ended", &Position::ended)
                                  .property("tags", &Position::tags);
    return table;
  }
};

// A subclass with a nested value and a property kept in another form through the getter/setter hook.
class ReadPosition : public Position {
 public:
  std::shared_ptr<Range> range;
  int percent = 0;  // kept as a whole number, stored as a fraction

  static const WPJPropertyTable<ReadPosition>& wpj_propertyTable() {
    static const auto table =
        WPJPropertyTable<ReadPosition>("ReadPosition")
            .property("domTextRange", &ReadPosition::range)
            .property(
                "fraction", [](const ReadPosition& p) { return base::Value(p.percent / 100.0); },
                [](ReadPosition& p, const base::Value& v) {
                  // A value that is not a real number leaves percent unchanged. Adding 0.5 before
                  // truncating rounds, so a stored fraction that multiplies out to 41.9999 still
                  // gives 42.
                  if (auto d = v.real()) p.percent = static_cast<int>(*d * 100 + 0.5);
                })
            .inherit(Position::wpj_propertyTable());
    return table;
  }
};

TEST(PropertyModel, PropertiesListTheClassFirstThenItsSuperclasses) {
  EXPECT_EQ(wpj_properties<Position>(), (std::vector<std::string>{"pagePath", "scroll", "ended", "tags"}));
  EXPECT_EQ(wpj_properties<ReadPosition>(),
            (std::vector<std::string>{"domTextRange", "fraction", "pagePath", "scroll", "ended", "tags"}));
}

TEST(PropertyModel, DictionaryAndJSONFormsWriteNilAsNull) {
  Range range;
  range.offset = 7;
  // The unset optional appears as a null Value rather than being left out.
  EXPECT_EQ(wpj_dictionaryRepresentation(range),
            (base::Dictionary{{"container", base::Value()}, {"offset", base::Value(7)}}));
  auto parsed = base::Value::fromJSON(wpj_stringRepresentation(range));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, base::Value(wpj_dictionaryRepresentation(range)));
  EXPECT_EQ(wpj_stringRepresentation(range), R"({"container":null,"offset":7})");
}

TEST(PropertyModel, NestedValuesRoundTripThroughDictionaryAndJSON) {
  ReadPosition position;
  position.pagePath = "/a.html";
  position.scroll = 0.25;
  position.ended = true;
  position.tags = {"x", "y"};
  position.percent = 42;
  position.range = std::make_shared<Range>();
  position.range->container = "/html/body/p[2]";
  position.range->offset = 3;

  auto dictionary = wpj_dictionaryRepresentation(position);
  // The nested Range is written as its own dictionary of its properties.
  EXPECT_EQ(dictionary.at("domTextRange"),
            base::Value(base::Dictionary{{"container", base::Value("/html/body/p[2]")}, {"offset", base::Value(3)}}));
  // Going through the JSON string and back must give the same dictionary, and 0.42 must read back
  // as percent 42.
  auto copy = wpj_initWithJSONDictionary<ReadPosition>(wpj_stringRepresentation(position));
  ASSERT_TRUE(copy);
  EXPECT_EQ(wpj_dictionaryRepresentation(*copy), dictionary);
  EXPECT_EQ(copy->percent, 42);
  EXPECT_EQ(copy->range->container, "/html/body/p[2]");
}

TEST(PropertyModel, SettingFromADictionaryIgnoresUnknownKeysAndWrongTypesAndNullMakesNil) {
  auto position = std::make_shared<ReadPosition>();
  position->pagePath = "kept";
  position->range = std::make_shared<Range>();
  // A wrong-typed value leaves its field as it was, so pagePath stays "kept" and scroll stays 0,
  // though 1 is taken for the bool ended. In an array only elements of the right type are kept,
  // and an explicit null resets the pointer.
  wpj_setValuesForKeysWithDictionary(*position, {{"unknown", base::Value(1)},
                                                 {"pagePath", base::Value(5)},
                                                 {"scroll", base::Value("fast")},
                                                 {"ended", base::Value(1)},
                                                 {"tags", base::Value(base::Array{base::Value("a"), base::Value(2)})},
                                                 {"domTextRange", base::Value()}});
  EXPECT_EQ(position->pagePath, "kept");
  EXPECT_EQ(position->scroll, 0);
  EXPECT_TRUE(position->ended);
  EXPECT_EQ(position->tags, (std::vector<std::string>{"a"}));
  EXPECT_EQ(position->range, nullptr);

  // Text that is not JSON, or JSON that is not an object, yields nullptr.
  EXPECT_EQ(wpj_initWithJSONDictionary<Range>("not json"), nullptr);
  EXPECT_EQ(wpj_initWithJSONDictionary<Range>("[1]"), nullptr);
}

TEST(PropertyModel, ArchiveFormatIsStable) {
  // The store keeps archived values on disk: these exact bytes must keep reading back.
  Range range;
  range.offset = 9;
  base::Data data = wpj_archivedData(range);
  // The archive is a JSON object with class name, version and values; the nil container is absent
  // from values.
  EXPECT_EQ(std::string(data.begin(), data.end()), R"({"class":"Range","values":{"offset":9},"version":1})");

  // Key order in the archive does not matter, and the unknown key "later" is skipped.
  std::string stored = R"({"class":"Range","version":1,"values":{"container":"/p","offset":2,"later":true}})";
  auto read = wpj_unarchivedObject<Range>(base::Data(stored.begin(), stored.end()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->container, "/p");
  EXPECT_EQ(read->offset, 2);
}

TEST(PropertyModel, ArchiveSkipsNilAndDecodingKeepsInitialValuesForMissingOnes) {
  ReadPosition position;
  position.pagePath = "/b.html";
  position.percent = 50;
  base::Data data = wpj_archivedData(position);
  auto copy = wpj_unarchivedObject<ReadPosition>(data);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pagePath, "/b.html");
  EXPECT_EQ(copy->percent, 50);
  EXPECT_EQ(copy->range, nullptr);
  auto coder = base::KeyedUnarchiver::unarchiverForReadingFromData(data);
  ASSERT_TRUE(coder);
  // The null range gave no archive entry, so the copy keeps its initial nullptr.
  EXPECT_FALSE(coder->containsValueForKey("domTextRange"));
}

TEST(PropertyModel, ForeignOrDamagedArchivesGiveNone) {
  auto bytes = [](std::string s) { return base::Data(s.begin(), s.end()); };
  Range range;
  // The class name in the archive must match the requested class, so a Range archive does not read
  // as a Position.
  EXPECT_EQ(wpj_unarchivedObject<Position>(wpj_archivedData(range)), nullptr);
  // Each text lacks part of the frame, or holds it with the wrong type (a string version, a
  // numeric class), and so gives nullptr.
  for (const char* text : {"", "garbage", "{}", R"({"class":"Range","version":1})",
                           R"({"class":"Range","version":"1","values":{}})", R"({"class":7,"version":1,"values":{}})"}) {
    EXPECT_EQ(wpj_unarchivedObject<Range>(bytes(text)), nullptr) << text;
  }
  // Wrong types inside a valid archive are ignored field by field.
  auto read = wpj_unarchivedObject<Range>(bytes(R"({"class":"Range","version":1,"values":{"offset":"x","container":"c"}})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->offset, 0);
  EXPECT_EQ(read->container, "c");
}

}  // namespace
