#pragma once
// The property-driven model layer over a class's property table: its properties listed, turned
// into a dictionary and JSON text, built back from a dictionary, and kept in a keyed archive.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/keyed_archive.h"
#include "toolkit/model/property_table.h"

// The class's property names: its own first, then its superclasses'.
template <WPJModel T>
std::vector<std::string> wpj_properties() {
  std::vector<std::string> names;
  for (const auto& p : T::wpj_propertyTable().properties()) names.push_back(p.name);
  return names;
}

// Sets every key that names a property; a null value makes the property nil (or empty). Keys that
// name no property and values of the wrong type are ignored: the dictionary may come from disk.
template <WPJModel T>
void wpj_setValuesForKeysWithDictionary(T& object, const base::Dictionary& dictionary) {
  const auto& table = T::wpj_propertyTable();
  for (const auto& [key, value] : dictionary) {
    if (const auto* p = table.find(key)) p->set(object, value);
  }
}

// One entry per property; nil as null.
template <WPJModel T>
base::Dictionary wpj_dictionaryRepresentation(const T& object) {
  base::Dictionary dictionary;
  for (const auto& p : T::wpj_propertyTable().properties()) dictionary.insert_or_assign(p.name, p.get(object));
  return dictionary;
}

// A new object from its plain initialiser with the dictionary's values set.
template <WPJModel T>
std::shared_ptr<T> wpj_initWithDictionary(const base::Dictionary& dictionary) {
  auto object = std::make_shared<T>();
  wpj_setValuesForKeysWithDictionary(*object, dictionary);
  return object;
}

// The same from JSON text; none when the text is not a JSON object.
template <WPJModel T>
std::shared_ptr<T> wpj_initWithJSONDictionary(std::string_view json) {
  auto value = base::Value::fromJSON(json);
  if (!value || !value->isDictionary()) return nullptr;
  return wpj_initWithDictionary<T>(*value->dictionary());
}

// Compact JSON text of the dictionary form.
template <WPJModel T>
std::string wpj_stringRepresentation(const T& object) {
  return base::Value(wpj_dictionaryRepresentation(object)).toJSON();
}

// Encodes every property that is not nil under its name.
template <WPJModel T>
void wpj_encodePropertiesWithCoder(const T& object, base::KeyedArchiver& coder) {
  for (const auto& p : T::wpj_propertyTable().properties()) coder.encodeObject(p.get(object), p.name);
}

// Sets every property stored in the archive; the others keep their initial values.
template <WPJModel T>
void wpj_decodePropertiesWithCoder(T& object, const base::KeyedUnarchiver& coder) {
  for (const auto& p : T::wpj_propertyTable().properties()) {
    if (const base::Value* value = coder.decodeObjectForKey(p.name)) p.set(object, *value);
  }
}

// The object as archive bytes (see platform/base/keyed_archive.h for the format).
template <WPJModel T>
base::Data wpj_archivedData(const T& object) {
  base::KeyedArchiver coder(T::wpj_propertyTable().className());
  wpj_encodePropertiesWithCoder(object, coder);
  return coder.encodedData();
}

// None when the bytes are not an archive of this class.
template <WPJModel T>
std::shared_ptr<T> wpj_unarchivedObject(const base::Data& data) {
  auto coder = base::KeyedUnarchiver::unarchiverForReadingFromData(data);
  if (!coder || coder->className() != T::wpj_propertyTable().className()) return nullptr;
  auto object = std::make_shared<T>();
  wpj_decodePropertiesWithCoder(*object, *coder);
  return object;
}
