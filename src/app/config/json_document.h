// A JSON document read with every object member kept, in document order, repeats included.
//
// nlohmann::json keeps one value per key and silently drops repeated keys, so a record decoder working on it
// could never report "duplicate field `x`". Record decoders read this tree instead.
//
// Plain values; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace halvex::app {

class JsonValue {
 public:
  enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  static JsonValue null() { return JsonValue(Kind::Null); }
  static JsonValue boolean(bool value);
  static JsonValue integer(std::int64_t value);
  static JsonValue unsignedInteger(std::uint64_t value);
  static JsonValue floating(double value);
  static JsonValue string(std::string value);
  static JsonValue array(std::vector<JsonValue> items);
  static JsonValue object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }

  // Each accessor is valid only for its kind.
  bool asBoolean() const { return boolean_; }
  std::int64_t asInteger() const { return integer_; }
  std::uint64_t asUnsigned() const { return unsigned_; }
  // Any number as a double (integers convert, possibly rounding).
  double asDouble() const;
  const std::string& asString() const { return text_; }
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // How a decoder names this value in an "invalid type" message: boolean `true`, integer `5`,
  // floating point `1.5`, string "x", null, a sequence, a map.
  std::string describe() const;

  bool operator==(const JsonValue&) const = default;

 private:
  explicit JsonValue(Kind kind) : kind_(kind) {}

  Kind kind_;
  bool boolean_ = false;
  std::int64_t integer_ = 0;
  std::uint64_t unsigned_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Nesting deeper than this is refused, so that a hostile document cannot exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON text (RFC 8259, UTF-8). Errors carry the parser's message with its position.
Result<JsonValue> parseJsonDocument(std::string_view text);

}  // namespace halvex::app
