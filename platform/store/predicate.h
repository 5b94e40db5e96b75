#pragma once
// Predicates parsed from format strings such as "file.uid = %@ AND pagePath = %@": comparisons of a
// key path (to-one steps allowed) with a value, nil or a record, joined by AND, OR and NOT. A parsed
// predicate is evaluated in memory for unsaved objects and compiled to SQL with bound parameters for
// the store; arguments never become SQL text.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

namespace store {

class ManagedObject;

// One argument of a format: a value for %@ (or a key for %K), or a record.
struct PredicateArgument {
  PredicateArgument(base::Value v) : value(std::move(v)) {}
  PredicateArgument(const char* s) : value(s) {}
  PredicateArgument(std::string s) : value(std::move(s)) {}
  PredicateArgument(std::nullptr_t) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<ManagedObject, T>>>
  PredicateArgument(std::shared_ptr<T> o) : object(std::move(o)) {}

  base::Value value;
  std::shared_ptr<ManagedObject> object;
};

enum class ComparisonOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The parsed form of a format string; arguments are referred to by position.
struct PredicateNode {
  enum class Kind { And, Or, Not, Comparison, True, False };
  Kind kind = Kind::True;
  std::vector<PredicateNode> children;
  // Comparison: the key path, whose step i comes from argument keyArguments[i] when that is >= 0.
  std::vector<std::string> keyPath;
  std::vector<int> keyArguments;
  ComparisonOperator op = ComparisonOperator::Equal;
  int valueArgument = -1;   // the %@ argument compared with, or -1 for the literal below
  base::Value literal;      // a literal of the format (nil reads as null)
};

class Predicate {
 public:
  // Raises base::Exception "NSInvalidArgumentException" when the format cannot be parsed or the
  // number of arguments does not match.
  static Predicate predicateWithFormat(std::string_view format, std::vector<PredicateArgument> arguments = {});

  // Evaluates in memory against an object's current values; an unknown key raises base::Exception
  // "NSUnknownKeyException".
  bool evaluateWithObject(const ManagedObject& object) const;

  const PredicateNode& root() const { return *root_; }
  const std::vector<PredicateArgument>& arguments() const { return arguments_; }
  // The key path of a comparison with %K steps filled in.
  std::vector<std::string> keyPath(const PredicateNode& comparison) const;
  // The argument or literal a comparison compares with.
  const PredicateArgument& operand(const PredicateNode& comparison) const;

 private:
  std::shared_ptr<const PredicateNode> root_;
  std::vector<PredicateArgument> arguments_;
  std::vector<PredicateArgument> literals_;
};

}  // namespace store
