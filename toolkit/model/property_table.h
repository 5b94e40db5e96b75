#pragma once
// A class's declared properties, listed once in a table: from it come the dictionary and JSON
// forms and the keyed archive (see property_model.h).
//
//   const WPJPropertyTable<CHMReadPosition>& CHMReadPosition::wpj_propertyTable() {
//     static const auto table = WPJPropertyTable<CHMReadPosition>("CHMReadPosition")
//         .property("pagePath", &CHMReadPosition::pagePath_)
//         .property("domTextRange", &CHMReadPosition::domTextRange_);   // a nested model object
//     return table;
//   }
//
// A subclass lists its own properties first and then inherits its superclass's table. A property
// may instead be given as a getter and a setter: that is the hook for values stored in another form.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/value.h"

template <class T>
class WPJPropertyTable;

// A class with a property table.
template <class T>
concept WPJModel = requires {
  { T::wpj_propertyTable() } -> std::convertible_to<const WPJPropertyTable<T>&>;
};

// How a member's value becomes a base::Value (null for nil) and back. `read` answers whether it took
// the value: one of the wrong type leaves the member as it was; null clears members that can be empty.
template <class M, class = void>
struct WPJPropertyValue;

template <>
struct WPJPropertyValue<std::string> {
  static base::Value write(const std::string& v) { return base::Value(v); }
  static bool read(std::string& m, const base::Value& v) {
    if (v.isNull()) m.clear();
    else if (v.isString()) m = *v.string();
    else return false;
    return true;
  }
};

template <>
struct WPJPropertyValue<bool> {
  static base::Value write(bool v) { return base::Value(v); }
  static bool read(bool& m, const base::Value& v) {
    auto b = v.boolean();
    if (b) m = *b;
    return b.has_value();
  }
};

template <class M>
struct WPJPropertyValue<M, std::enable_if_t<(std::is_integral_v<M> && !std::is_same_v<M, bool>) || std::is_enum_v<M>>> {
  static base::Value write(M v) { return base::Value(static_cast<long long>(v)); }
  static bool read(M& m, const base::Value& v) {
    auto i = v.integer();
    if (i) m = static_cast<M>(*i);
    return i.has_value();
  }
};

template <class M>
struct WPJPropertyValue<M, std::enable_if_t<std::is_floating_point_v<M>>> {
  static base::Value write(M v) { return base::Value(static_cast<double>(v)); }
  static bool read(M& m, const base::Value& v) {
    auto d = v.real();
    if (d) m = static_cast<M>(*d);
    return d.has_value();
  }
};

template <>
struct WPJPropertyValue<base::Value> {
  static base::Value write(const base::Value& v) { return v; }
  static bool read(base::Value& m, const base::Value& v) {
    m = v;
    return true;
  }
};

template <>
struct WPJPropertyValue<base::Dictionary> {
  static base::Value write(const base::Dictionary& v) { return base::Value(v); }
  static bool read(base::Dictionary& m, const base::Value& v) {
    if (v.isNull()) m.clear();
    else if (auto* d = v.dictionary()) m = *d;
    else return false;
    return true;
  }
};

// An array whose items all convert; items of the wrong type are left out.
template <class E>
struct WPJPropertyValue<std::vector<E>> {
  static base::Value write(const std::vector<E>& v) {
    base::Array array;
    for (const E& e : v) array.push_back(WPJPropertyValue<E>::write(e));
    return base::Value(std::move(array));
  }
  static bool read(std::vector<E>& m, const base::Value& v) {
    if (v.isNull()) {
      m.clear();
      return true;
    }
    const base::Array* array = v.array();
    if (!array) return false;
    std::vector<E> items;
    for (const base::Value& item : *array) {
      E e{};
      if (WPJPropertyValue<E>::read(e, item)) items.push_back(std::move(e));
    }
    m = std::move(items);
    return true;
  }
};

// A property that may be nil.
template <class E>
struct WPJPropertyValue<std::optional<E>> {
  static base::Value write(const std::optional<E>& v) { return v ? WPJPropertyValue<E>::write(*v) : base::Value(); }
  static bool read(std::optional<E>& m, const base::Value& v) {
    if (v.isNull()) {
      m.reset();
      return true;
    }
    E e = m.value_or(E{});
    if (!WPJPropertyValue<E>::read(e, v)) return false;
    m = std::move(e);
    return true;
  }
};

template <WPJModel U>
base::Dictionary wpj_dictionaryRepresentation(const U& object);
template <WPJModel U>
std::shared_ptr<U> wpj_initWithDictionary(const base::Dictionary& dictionary);

// A nested model object travels in its dictionary form; nil is null.
template <WPJModel U>
struct WPJPropertyValue<std::shared_ptr<U>> {
  static base::Value write(const std::shared_ptr<U>& v) {
    return v ? base::Value(wpj_dictionaryRepresentation(*v)) : base::Value();
  }
  static bool read(std::shared_ptr<U>& m, const base::Value& v) {
    if (v.isNull()) m.reset();
    else if (auto* d = v.dictionary()) m = wpj_initWithDictionary<U>(*d);
    else return false;
    return true;
  }
};

template <class T>
class WPJPropertyTable {
 public:
  using Getter = std::function<base::Value(const T&)>;
  using Setter = std::function<void(T&, const base::Value&)>;
  struct Property {
    std::string name;
    Getter get;
    Setter set;
  };

  explicit WPJPropertyTable(std::string className) : className_(std::move(className)) {}

  // A property with its own conversion: the getter answers null for nil; the setter gets the stored
  // value (null for nil) and ignores what it cannot take.
  WPJPropertyTable& property(std::string name, Getter get, Setter set) & {
    properties_.push_back({std::move(name), std::move(get), std::move(set)});
    return *this;
  }
  WPJPropertyTable&& property(std::string name, Getter get, Setter set) && {
    return std::move(property(std::move(name), std::move(get), std::move(set)));
  }

  // A property stored in a member, converted by WPJPropertyValue.
  template <class M>
  WPJPropertyTable& property(std::string name, M T::*member) & {
    return property(
        std::move(name), [member](const T& object) { return WPJPropertyValue<M>::write(object.*member); },
        [member](T& object, const base::Value& value) { WPJPropertyValue<M>::read(object.*member, value); });
  }
  template <class M>
  WPJPropertyTable&& property(std::string name, M T::*member) && {
    return std::move(property(std::move(name), member));
  }

  // Appends the superclass's properties after the ones listed so far.
  template <class Super>
    requires std::derived_from<T, Super>
  WPJPropertyTable&& inherit(const WPJPropertyTable<Super>& super) && {
    for (const auto& p : super.properties()) {
      properties_.push_back({p.name, [get = p.get](const T& object) { return get(static_cast<const Super&>(object)); },
                             [set = p.set](T& object, const base::Value& value) { set(static_cast<Super&>(object), value); }});
    }
    return std::move(*this);
  }

  const std::string& className() const { return className_; }
  const std::vector<Property>& properties() const { return properties_; }
  const Property* find(const std::string& name) const {
    for (const auto& p : properties_) {
      if (p.name == name) return &p;
    }
    return nullptr;
  }

 private:
  std::string className_;
  std::vector<Property> properties_;
};
