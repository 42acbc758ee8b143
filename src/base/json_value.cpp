/*
 * Makes JSON values and converts them to and from nlohmann::json. A factory sets the kind and
 * fills the one field that belongs to it, leaving the others at their defaults; the defaulted
 * equality relies on that. The two conversions walk the tree recursively, one call level per
 * nesting level, so their stack use follows the depth of the value.
 */
#include "base/json_value.h"

namespace halvex::base {

JsonValue JsonValue::boolean(bool value) {
  JsonValue v(Kind::Boolean);
  v.boolean_ = value;
  return v;
}

JsonValue JsonValue::integer(std::int64_t value) {
  JsonValue v(Kind::Integer);
  v.integer_ = value;
  return v;
}

// Differs from integer() in kind, so unsignedInteger(1) and integer(1) are not equal although both
// mean 1.
JsonValue JsonValue::unsignedInteger(std::uint64_t value) {
  JsonValue v(Kind::Unsigned);
  v.unsigned_ = value;
  return v;
}

JsonValue JsonValue::floating(double value) {
  JsonValue v(Kind::Float);
  v.float_ = value;
  return v;
}

JsonValue JsonValue::string(std::string value) {
  JsonValue v(Kind::String);
  v.text_ = std::move(value);
  return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> items) {
  JsonValue v(Kind::Array);
  v.items_ = std::move(items);
  return v;
}

JsonValue JsonValue::object(std::vector<Member> members) {
  JsonValue v(Kind::Object);
  v.members_ = std::move(members);
  return v;
}

JsonValue JsonValue::fromJson(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    // A discarded value, which nlohmann yields for a failed parse without exceptions, becomes null
    // and can't be told from a real null afterwards.
    case Type::null:
    case Type::discarded:
      return null();
    case Type::boolean:
      return boolean(value.get<bool>());
    case Type::number_integer:
      return integer(value.get<std::int64_t>());
    case Type::number_unsigned:
      return unsignedInteger(value.get<std::uint64_t>());
    case Type::number_float:
      return floating(value.get<double>());
    case Type::string:
      return string(value.get<std::string>());
    // Binary has no kind of its own here: the bytes 1 and 255 become the array [1, 255], and
    // toJson() gives back an array, not binary.
    case Type::binary: {
      std::vector<JsonValue> bytes;
      for (std::uint8_t byte : value.get_binary()) bytes.push_back(unsignedInteger(byte));
      return array(std::move(bytes));
    }
    case Type::array: {
      std::vector<JsonValue> items;
      items.reserve(value.size());
      for (const nlohmann::json& item : value) items.push_back(fromJson(item));
      return array(std::move(items));
    }
    case Type::object: {
      std::vector<Member> members;
      members.reserve(value.size());
      for (const auto& [key, member] : value.items()) members.emplace_back(key, fromJson(member));
      return object(std::move(members));
    }
  }
  // Reached only by a type outside the enumeration, since the cases above all return.
  return null();
}

nlohmann::json JsonValue::toJson() const {
  switch (kind_) {
    case Kind::Null:
      return nullptr;
    case Kind::Boolean:
      return boolean_;
    case Kind::Integer:
      return integer_;
    case Kind::Unsigned:
      return unsigned_;
    case Kind::Float:
      return float_;
    case Kind::String:
      return text_;
    case Kind::Array: {
      // Starts as an explicit array, because a default nlohmann value is null and an empty array
      // would come out as null.
      nlohmann::json out = nlohmann::json::array();
      for (const JsonValue& item : items_) out.push_back(item.toJson());
      return out;
    }
    case Kind::Object: {
      nlohmann::json out = nlohmann::json::object();
      // Indexing finds the existing entry for a repeated key and the assignment replaces it, so
      // {"b": 1, "b": 2} becomes {"b": 2}.
      for (const auto& [key, member] : members_) out[key] = member.toJson();
      return out;
    }
  }
  return nullptr;
}

double JsonValue::asDouble() const {
  switch (kind_) {
    case Kind::Integer:
      // A double holds integers exactly up to 2^53; 9007199254740993 comes out as
      // 9007199254740992.
      return static_cast<double>(integer_);
    case Kind::Unsigned:
      return static_cast<double>(unsigned_);
    case Kind::Float:
      return float_;
    // Other kinds give 0, which looks like a real zero, so callers check isNumber() first.
    case Kind::Null:
    case Kind::Boolean:
    case Kind::String:
    case Kind::Array:
    case Kind::Object:
      break;
  }
  return 0;
}

}  // namespace halvex::base
