// A JSON value with every object member kept, in document order, repeats included.
//
// nlohmann::json keeps one value per key and silently drops a repeated one, so a decoder working on it
// could never report "duplicate field `x`". Decoders of records (configuration, release manifest, posted
// messages) read this tree instead; values taken whole convert to nlohmann::json.
//
// A plain value; nothing here throws.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace halvex::base {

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

  // Objects of nlohmann::json have no repeated keys, so the tree holds them as they are.
  static JsonValue fromJson(const nlohmann::json& value);
  // A repeated key keeps its last value, as a JSON parser that keeps one value per key would.
  nlohmann::json toJson() const;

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

}  // namespace halvex::base
