/*
 * Implements Value's number coercions, dictionary lookup and JSON conversion. Each coercion
 * switches on the held type and answers none for null, strings, data and containers. toJSON maps
 * the value onto an nlohmann::json tree and dumps it; fromJSON parses without exceptions and maps
 * the tree back. The two are not exact inverses: data comes back as a base64 string and non-finite
 * reals come back as null.
 */
#include "platform/base/value.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/base64.h"

namespace base {

std::optional<std::int64_t> Value::integer() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(v_);
    // Truncates toward zero, so 3.9 reads 3 and -3.9 reads -3. NaN reads 0, and reals at or beyond
    // plus or minus 2^63 saturate to the int64 limits, since casting them would be undefined.
    case Type::Real: {
      double d = std::get<double>(v_);
      if (std::isnan(d)) return 0;
      if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
      if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(d);
    }
    default: return std::nullopt;
  }
}

std::optional<double> Value::real() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    // Integers beyond 2^53 may round: 2^53 + 1 reads back as 2^53.
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    default: return std::nullopt;
  }
}

std::optional<bool> Value::boolean() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<std::int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    default: return std::nullopt;
  }
}

const Value* Value::find(const std::string& key) const {
  const Dictionary* d = dictionary();
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

namespace {

nlohmann::json toJson(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return *v.boolean();
    case Value::Type::Integer: return *v.integer();
    case Value::Type::Real: {
      double d = *v.real();
      // Infinity and NaN have no JSON form, so they are written as null, which reads back as a
      // null Value.
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case Value::Type::String: return *v.string();
    case Value::Type::Data: return base64Encode(*v.data());
    case Value::Type::Array: {
      nlohmann::json j = nlohmann::json::array();
      for (const auto& e : *v.array()) j.push_back(toJson(e));
      return j;
    }
    case Value::Type::Dictionary: {
      nlohmann::json j = nlohmann::json::object();
      for (const auto& [k, e] : *v.dictionary()) j[k] = toJson(e);
      return j;
    }
  }
  return nullptr;
}

Value fromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(static_cast<long long>(j.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      // An unsigned number above the int64 maximum, such as 18446744073709551615, becomes a real
      // of about 1.8e19 instead of wrapping to a negative integer.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Value(static_cast<double>(u));
      return Value(static_cast<long long>(u));
    }
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(fromJson(e));
      return Value(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) d.emplace(it.key(), fromJson(it.value()));
      return Value(std::move(d));
    }
    // JSON null, and any other kind not handled above, gives the null Value.
    default: return Value();
  }
}

}  // namespace

std::string Value::toJSON() const {
  // Invalid UTF-8 in a string is replaced rather than thrown on: a value never fails to serialize.
  return toJson(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Value> Value::fromJSON(std::string_view text) {
  // With exceptions off, bad text yields a discarded value instead of throwing.
  auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return fromJson(j);
}

}  // namespace base
