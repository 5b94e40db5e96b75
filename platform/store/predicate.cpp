/*
 * Turns a predicate format string into a tree of PredicateNode and evaluates that tree against a
 * ManagedObject. tokenize splits the format into tokens. Parser then builds the tree by recursive
 * descent, with OR binding loosest, then AND, then NOT. parseCached keeps each parsed format in a
 * process-wide map guarded by a mutex. predicateWithFormat pairs a cached tree with the caller's
 * arguments and the format's literals, which keyPath and operand resolve by position.
 * evaluateWithObject walks the tree, follows to-one steps of each key path, and compares the final
 * value with compareAttribute, or by record identity for a to-one relationship.
 */
#include "platform/store/predicate.h"

#include <cctype>
#include <charconv>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/base/mutex.h"
#include "platform/base/strings.h"
#include "platform/store/managed_object.h"
#include "platform/store/model.h"
#include "platform/store/sort_descriptor.h"

namespace store {

namespace {

// text holds the unescaped contents of a String token, the digits as written for a Number, and a
// fixed spelling for specifiers and punctuation; End carries empty text.
struct Token {
  enum class Kind { Identifier, KeyArgument, ValueArgument, String, Number, Operator, LeftParen, RightParen, Dot, End };
  Kind kind;
  std::string text;
};

// Used for every tokenizing and parsing failure and for the argument checks in
// predicateWithFormat; the message always quotes the whole format.
[[noreturn]] void parseError(std::string_view format, const std::string& why) {
  throw base::Exception("NSInvalidArgumentException", "Unable to parse the format string \"" + std::string(format) + "\": " + why);
}

std::vector<Token> tokenize(std::string_view f) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto isIdentChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < f.size()) {
    char c = f[i];
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    // %d, %i and %f become ordinary value arguments like %@, so the argument itself supplies the
    // number; only %K is kept apart because it names a key.
    if (c == '%') {
      if (i + 1 >= f.size()) parseError(f, "dangling %");
      char spec = f[i + 1];
      if (spec == 'K') tokens.push_back({Token::Kind::KeyArgument, "%K"});
      else if (spec == '@' || spec == 'd' || spec == 'i' || spec == 'f') tokens.push_back({Token::Kind::ValueArgument, "%@"});
      else parseError(f, std::string("unknown specifier %") + spec);
      i += 2;
      continue;
    }
    // A string opened by one quote kind is closed only by the same kind. A backslash makes the
    // next character literal, so 'it\'s' yields it's.
    if (c == '\'' || c == '"') {
      std::string text;
      std::size_t j = i + 1;
      for (; j < f.size() && f[j] != c; ++j) {
        if (f[j] == '\\' && j + 1 < f.size()) ++j;
        text += f[j];
      }
      if (j >= f.size()) parseError(f, "unterminated string");
      tokens.push_back({Token::Kind::String, text});
      i = j + 1;
      continue;
    }
    // A minus counts as a sign only when a digit follows it. The scan then takes digits and dots,
    // and parseOperand decides whether the result is an integer or a real.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[i + 1])))) {
      std::size_t j = i + 1;
      while (j < f.size() && (std::isdigit(static_cast<unsigned char>(f[j])) || f[j] == '.')) ++j;
      tokens.push_back({Token::Kind::Number, std::string(f.substr(i, j - i))});
      i = j;
      continue;
    }
    if (isIdentChar(c)) {
      std::size_t j = i;
      while (j < f.size() && isIdentChar(f[j])) ++j;
      tokens.push_back({Token::Kind::Identifier, std::string(f.substr(i, j - i))});
      i = j;
      continue;
    }
    if (c == '(') { tokens.push_back({Token::Kind::LeftParen, "("}); ++i; continue; }
    if (c == ')') { tokens.push_back({Token::Kind::RightParen, ")"}); ++i; continue; }
    if (c == '.') { tokens.push_back({Token::Kind::Dot, "."}); ++i; continue; }
    // Two-character operators are tried before their one-character prefixes, so "<=" becomes one
    // token and not "<" followed by "=".
    static const char* operators[] = {"==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||", "=", "<", ">", "!"};
    bool matched = false;
    for (const char* op : operators) {
      std::string_view o(op);
      if (f.substr(i, o.size()) == o) {
        tokens.push_back({Token::Kind::Operator, std::string(o)});
        i += o.size();
        matched = true;
        break;
      }
    }
    if (!matched) parseError(f, std::string("unexpected character ") + c);
  }
  // The End sentinel lets the parser peek one past the last real token without a bounds check.
  tokens.push_back({Token::Kind::End, ""});
  return tokens;
}

// Case is ignored, so and, AND and And all match, but only for identifier tokens, never for quoted
// strings.
bool keyword(const Token& t, std::string_view word) {
  return t.kind == Token::Kind::Identifier && base::equalsIgnoringCase(t.text, word);
}

class Parser {
 public:
  Parser(std::string_view format, std::vector<Token> tokens) : format_(format), tokens_(std::move(tokens)) {}

  PredicateNode parse() {
    PredicateNode node = parseOr();
    if (peek().kind != Token::Kind::End) parseError(format_, "unexpected \"" + peek().text + "\"");
    return node;
  }
  int argumentCount() const { return arguments_; }
  std::vector<base::Value>& literals() { return literals_; }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  // Never moves past the End token, so repeated calls at the end keep returning End.
  Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  // The word or its symbol (AND/&&, OR/||, NOT/!) comes next.
  bool at(std::string_view word, std::string_view symbol) const {
    return keyword(peek(), word) || (peek().kind == Token::Kind::Operator && peek().text == symbol);
  }

  // Left-associative chains of one connective over the next tighter level.
  PredicateNode parseChain(PredicateNode::Kind kind, std::string_view word, std::string_view symbol,
                           PredicateNode (Parser::*operand)()) {
    PredicateNode left = (this->*operand)();
    // Builds left-nested binary nodes: a AND b AND c becomes And(And(a, b), c).
    while (at(word, symbol)) {
      next();
      PredicateNode node;
      node.kind = kind;
      node.children.push_back(std::move(left));
      node.children.push_back((this->*operand)());
      left = std::move(node);
    }
    return left;
  }

  // OR calls into AND, and AND calls into NOT, which gives OR the lowest precedence: a OR b AND c
  // parses as a OR (b AND c).
  PredicateNode parseOr() { return parseChain(PredicateNode::Kind::Or, "OR", "||", &Parser::parseAnd); }
  PredicateNode parseAnd() { return parseChain(PredicateNode::Kind::And, "AND", "&&", &Parser::parseNot); }

  PredicateNode parseNot() {
    if (at("NOT", "!")) {
      next();
      PredicateNode node;
      node.kind = PredicateNode::Kind::Not;
      // The recursion lets NOT stack, as in NOT NOT a.
      node.children.push_back(parseNot());
      return node;
    }
    return parsePrimary();
  }

  PredicateNode parsePrimary() {
    if (peek().kind == Token::Kind::LeftParen) {
      next();
      // A parenthesis restarts at the OR level, so any expression may be grouped.
      PredicateNode node = parseOr();
      if (next().kind != Token::Kind::RightParen) parseError(format_, "missing )");
      return node;
    }
    if (keyword(peek(), "TRUEPREDICATE") || keyword(peek(), "FALSEPREDICATE")) {
      PredicateNode node;
      node.kind = keyword(next(), "TRUEPREDICATE") ? PredicateNode::Kind::True : PredicateNode::Kind::False;
      return node;
    }
    PredicateNode node;
    node.kind = PredicateNode::Kind::Comparison;
    parseKeyPath(node);
    Token op = next();
    if (op.kind != Token::Kind::Operator) parseError(format_, "expected an operator after the key path");
    // Each operator has one or two spellings that map onto one ComparisonOperator: = and == are
    // the same, and so are != and <>.
    if (op.text == "=" || op.text == "==") node.op = ComparisonOperator::Equal;
    else if (op.text == "!=" || op.text == "<>") node.op = ComparisonOperator::NotEqual;
    else if (op.text == "<") node.op = ComparisonOperator::Less;
    else if (op.text == "<=" || op.text == "=<") node.op = ComparisonOperator::LessOrEqual;
    else if (op.text == ">") node.op = ComparisonOperator::Greater;
    else if (op.text == ">=" || op.text == "=>") node.op = ComparisonOperator::GreaterOrEqual;
    else parseError(format_, "unknown operator " + op.text);
    parseOperand(node);
    return node;
  }

  void parseKeyPath(PredicateNode& node) {
    for (;;) {
      Token t = next();
      if (t.kind == Token::Kind::KeyArgument) {
        node.keyPath.emplace_back();
        // %K and %@ share one counter, so each takes the next argument index in the order it
        // appears in the format, and arguments must be passed left to right.
        node.keyArguments.push_back(arguments_++);
      } else if (t.kind == Token::Kind::Identifier && !isLiteralWord(t)) {
        node.keyPath.push_back(t.text);
        node.keyArguments.push_back(-1);
      } else {
        parseError(format_, "expected a key path");
      }
      // A dot continues the path; any other token ends it and is left for the operator.
      if (peek().kind != Token::Kind::Dot) return;
      next();
    }
  }

  static bool isLiteralWord(const Token& t) {
    for (const char* w : {"nil", "NULL", "TRUE", "FALSE", "YES", "NO", "AND", "OR", "NOT"})
      if (keyword(t, w)) return true;
    return false;
  }

  void parseOperand(PredicateNode& node) {
    Token t = next();
    switch (t.kind) {
      // A %@ operand records its argument index and returns before the literal bookkeeping below.
      case Token::Kind::ValueArgument: node.valueArgument = arguments_++; return;
      case Token::Kind::String: node.literal = t.text; break;
      case Token::Kind::Number: {
        // A dot in the digits makes a double. Otherwise from_chars must read the text as a long
        // long, and a value outside that range raises the parse error.
        if (t.text.find('.') != std::string::npos) node.literal = std::stod(t.text);
        else {
          long long n = 0;
          auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), n);
          if (ec != std::errc()) parseError(format_, "bad number " + t.text);
          node.literal = n;
        }
        break;
      }
      case Token::Kind::Identifier:
        if (keyword(t, "nil") || keyword(t, "NULL")) node.literal = base::Value();
        else if (keyword(t, "TRUE") || keyword(t, "YES")) node.literal = true;
        else if (keyword(t, "FALSE") || keyword(t, "NO")) node.literal = false;
        else parseError(format_, "comparisons of two key paths are not supported");
        break;
      default: parseError(format_, "expected a value");
    }
    // For example, the first literal gets -2 and the second gets -3, and operand maps -3 back to
    // literals_[1].
    node.valueArgument = -2 - static_cast<int>(literals_.size());  // literals are numbered from -2 down
    literals_.push_back(node.literal);
  }

  std::string_view format_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int arguments_ = 0;
  std::vector<base::Value> literals_;
};

struct Parsed {
  std::shared_ptr<const PredicateNode> root;
  int argumentCount = 0;
  std::vector<base::Value> literals;
};

struct ParseCache {
  base::Mutex mutex;
  std::unordered_map<std::string, Parsed> parsed GUARDED_BY(mutex);
};

// The few formats of the program are parsed once each.
Parsed parseCached(std::string_view format) {
  // One cache serves the whole process. The lock is held through tokenizing and parsing, so parses
  // never overlap, and the lock is released even when parsing throws.
  static ParseCache cache;
  base::MutexLock lock(cache.mutex);
  auto it = cache.parsed.find(std::string(format));
  // A hit returns a copy that shares the parsed tree but holds its own literals, so callers may
  // consume those literals.
  if (it != cache.parsed.end()) return it->second;
  Parser parser(format, tokenize(format));
  Parsed parsed;
  parsed.root = std::make_shared<const PredicateNode>(parser.parse());
  parsed.argumentCount = parser.argumentCount();
  parsed.literals = parser.literals();
  // A format that throws is never stored. Once 512 formats are stored, new ones are still parsed
  // and returned but no longer kept.
  if (cache.parsed.size() < 512) cache.parsed.emplace(std::string(format), parsed);
  return parsed;
}

}  // namespace

Predicate Predicate::predicateWithFormat(std::string_view format, std::vector<PredicateArgument> arguments) {
  Parsed parsed = parseCached(format);
  // The count must match the specifiers exactly, with %K and %@ both counted.
  if (static_cast<int>(arguments.size()) != parsed.argumentCount)
    parseError(format, "expected " + std::to_string(parsed.argumentCount) + " arguments, got " + std::to_string(arguments.size()));
  Predicate predicate;
  predicate.root_ = parsed.root;
  predicate.arguments_ = std::move(arguments);
  // The literals come from this call's copy, so moving them out leaves the cached entry intact.
  for (base::Value& literal : parsed.literals) predicate.literals_.emplace_back(std::move(literal));
  // A %K argument must name a key.
  std::function<void(const PredicateNode&)> check = [&](const PredicateNode& node) {
    for (const PredicateNode& child : node.children) check(child);
    for (int k : node.keyArguments)
      if (k >= 0 && (!predicate.arguments_[k].value.string() || predicate.arguments_[k].value.string()->empty()))
        parseError(format, "%K needs a key name");
  };
  check(*predicate.root_);
  return predicate;
}

std::vector<std::string> Predicate::keyPath(const PredicateNode& comparison) const {
  std::vector<std::string> path = comparison.keyPath;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (comparison.keyArguments[i] >= 0) {
      // "%K" may itself hold a dotted path.
      const std::string& key = *arguments_[comparison.keyArguments[i]].value.string();
      path[i] = key;
    }
  // Splits each step on dots after %K substitution: a %K of "file.uid" in the path [%K] yields
  // [file, uid]. Identifier steps never hold dots, because the tokenizer makes each dot its own
  // token.
  std::vector<std::string> expanded;
  for (const std::string& step : path) {
    std::size_t start = 0;
    for (std::size_t dot; (dot = step.find('.', start)) != std::string::npos; start = dot + 1)
      expanded.push_back(step.substr(start, dot - start));
    expanded.push_back(step.substr(start));
  }
  return expanded;
}

const PredicateArgument& Predicate::operand(const PredicateNode& comparison) const {
  // Non-negative indices are caller arguments; negative ones, from -2 down, are literals stored by
  // predicateWithFormat.
  if (comparison.valueArgument >= 0) return arguments_[comparison.valueArgument];
  return literals_[-2 - comparison.valueArgument];
}

namespace {

bool compareAttribute(const base::Value& a, ComparisonOperator op, const base::Value& b) {
  // Null equals only null, and any ordering comparison involving null is false, so nil < 5 and 5
  // >= nil are both false.
  if (a.isNull() || b.isNull()) {
    bool bothNull = a.isNull() && b.isNull();
    if (op == ComparisonOperator::Equal) return bothNull;
    if (op == ComparisonOperator::NotEqual) return !bothNull;
    return false;
  }
  bool comparable = (a.isNumber() && b.isNumber()) || (a.isString() && b.isString()) || (a.isData() && b.isData());
  // Values of different kinds, such as 5 and "5", are unequal and unordered, so only != holds.
  if (!comparable) return op == ComparisonOperator::NotEqual;
  // Plain comparison keeps strings bytewise here, so results do not depend on the locale.
  int order = compareValues(a, b, SortDescriptor::Comparison::Plain);
  switch (op) {
    case ComparisonOperator::Equal: return order == 0;
    case ComparisonOperator::NotEqual: return order != 0;
    case ComparisonOperator::Less: return order < 0;
    case ComparisonOperator::LessOrEqual: return order <= 0;
    case ComparisonOperator::Greater: return order > 0;
    case ComparisonOperator::GreaterOrEqual: return order >= 0;
  }
  return false;
}

}  // namespace

bool Predicate::evaluateWithObject(const ManagedObject& object) const {
  std::function<bool(const PredicateNode&)> eval = [&](const PredicateNode& node) -> bool {
    switch (node.kind) {
      case PredicateNode::Kind::True: return true;
      case PredicateNode::Kind::False: return false;
      case PredicateNode::Kind::Not: return !eval(node.children[0]);
      case PredicateNode::Kind::And: return eval(node.children[0]) && eval(node.children[1]);
      case PredicateNode::Kind::Or: return eval(node.children[0]) || eval(node.children[1]);
      case PredicateNode::Kind::Comparison: break;
    }
    std::vector<std::string> path = keyPath(node);
    const PredicateArgument& against = operand(node);
    // shared_from_this requires the object to be owned by a shared_ptr; holding it this way lets
    // the walk keep alive the intermediate objects it fetches.
    std::shared_ptr<const ManagedObject> current = object.shared_from_this();
    // Every step but the last must be a to-one hop, and a path of one key skips this loop.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      current = current->objectForKey(path[i]);
      if (!current) return compareAttribute(base::Value(), node.op, against.value);  // a nil step reads as nil
    }
    const std::string& last = path.back();
    // A final to-one relationship is compared by record identity with the argument object. With no
    // object, it is equal only when both the relationship and the argument value are nil.
    if (const Relationship* r = current->entity().relationship(last); r && !r->toMany) {
      ManagedObjectPtr related = current->objectForKey(last);
      bool equal = against.object ? related == against.object : (!related && against.value.isNull());
      if (node.op == ComparisonOperator::Equal) return equal;
      if (node.op == ComparisonOperator::NotEqual) return !equal;
      throw base::Exception("NSInvalidArgumentException", "relationships can only be compared for equality");
    }
    // Otherwise the last key is read as a stored value and compared with the operand's value.
    return compareAttribute(current->primitiveValueForKey(last), node.op, against.value);
  };
  return eval(*root_);
}

}  // namespace store
