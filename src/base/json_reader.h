// The one JSON reader for text from outside the program: page payloads, posted messages, window
// descriptions and release manifests.
//
// It reads one JSON text (RFC 8259, UTF-8, nothing but blanks after it) and refuses nesting deeper than
// kMaxJsonDepth before building it, so that no hostile text can exhaust the stack here or later (copying,
// serialising and destroying a value all recurse). It also builds no more values than the text's budget
// allows (JsonBudget): a tree costs many times its text when the values are dense ("[0,0,0,..."), and
// the budget keeps that cost in proportion. Pure functions; any thread; nothing throws.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"
#include "base/result.h"

namespace halvex::base {

// Arrays and objects may nest this deep; one more level is refused.
inline constexpr std::size_t kMaxJsonDepth = 128;

inline constexpr std::string_view kJsonTooDeep = "recursion limit exceeded";

// Every text may hold this many values, whatever its length...
inline constexpr std::size_t kJsonValuesAlways = 4096;
// ... one more for every this many bytes beyond that ...
inline constexpr std::size_t kJsonBytesPerValue = 4;
// ... and none more than this. A value in a tree takes 16 to about 100 bytes, a value in a text at least
// two: documents and page calls hold strings, keys and numbers of several digits, far fewer values than
// one every four bytes, and the bridge reads a byte array as bytes, not values.
inline constexpr std::size_t kMaxJsonValues = std::size_t{1} << 20;

// How many values (arrays and objects count as one each, as do their members) a reader may still build.
class JsonBudget {
 public:
  explicit JsonBudget(std::size_t values) : limit_(values), left_(values) {}
  // kJsonValuesAlways + bytes / kJsonBytesPerValue, at most kMaxJsonValues.
  static JsonBudget forText(std::size_t bytes);

  // False, and nothing spent, once fewer than `values` are left.
  bool spend(std::size_t values = 1) {
    if (values > left_) return false;
    left_ -= values;
    return true;
  }
  // Why a reader stopped: "more than {limit} values".
  std::string exhausted() const;

 private:
  std::size_t limit_;
  std::size_t left_;
};

// Why a text was refused.
struct JsonFailure {
  struct Position {
    std::size_t line = 1;
    std::size_t column = 0;  // bytes read on that line
  };

  // The displayed text: the parser's message ("parse error at line 1, column 5: syntax error while ..."),
  // kJsonTooDeep, or JsonBudget::exhausted().
  std::string message;
  // The message without its position ("syntax error while ...").
  std::string reason;
  // Where the parser stopped; none for a refused nesting or budget, which are refused as they open.
  std::optional<Position> position;

  // "{reason} at line {line} column {column}", or the reason alone without a position.
  std::string withPosition() const;
};

// A tree that keeps every object member in document order, repeats included, for decoders that refuse a
// repeated field. On failure the error is JsonFailure::message; `failure`, when given, receives all of it.
// Both readers spend JsonBudget::forText(text.size()).
Result<JsonValue> readJson(std::string_view text, JsonFailure* failure = nullptr);

// For values taken whole (a command payload): one value per key, a repeated key keeping its last value.
Result<nlohmann::json> readJsonValue(std::string_view text, JsonFailure* failure = nullptr);

}  // namespace halvex::base
