/*
 * Decodes and encodes the standard types a record's fields hold, and finds members by name in
 * either JSON tree. A decoder checks the value's kind before it calls the accessor for that kind,
 * and returns a fault naming the field otherwise. Decoders of paths and lists hand their text to
 * the string decoder under the same field name, so a bad list item is reported against the whole
 * field. The lookups return pointers into the tree they were given, which must outlive them.
 */
#include "base/record_codec.h"

#include <algorithm>
#include <string>
#include <utility>

namespace halvex::base {

namespace {

std::string forField(std::string_view field) {
  return " for field `" + std::string(field) + "`";
}

}  // namespace

std::string invalidType(const JsonValue& value, std::string_view expected, std::string_view field) {
  return invalidType(value, expected).message + forField(field);
}

std::string invalidType(const nlohmann::json& value, std::string_view expected, std::string_view field) {
  return invalidType(value, expected).message + forField(field);
}

const JsonValue* findMember(const JsonValue& value, std::string_view key) {
  if (value.kind() != JsonValue::Kind::Object) return nullptr;
  for (const auto& [name, member] : value.members()) {
    if (name == key) return &member;
  }
  return nullptr;
}

Result<const JsonValue*> findFieldOf(const JsonValue& object, std::string_view name,
                                     const std::vector<std::string_view>& aliases) {
  const JsonValue* found = nullptr;
  // A value that is no object gives a null pointer and not a fault, the same answer as an absent
  // field.
  if (object.kind() != JsonValue::Kind::Object) return found;
  for (const auto& [key, member] : object.members()) {
    if (key != name && std::find(aliases.begin(), aliases.end(), key) == aliases.end()) continue;
    // The scan runs on after a match to meet this case: with alias `name`, {"name": "1",
    // "version": "1"} stops at the second member and reports `version`.
    if (found != nullptr) return duplicateField(name);
    found = &member;
  }
  return found;
}

Result<const nlohmann::json*> findFieldOf(const nlohmann::json& object, std::string_view name,
                                          const std::vector<std::string_view>& aliases) {
  const nlohmann::json* found = findMember(object, name);
  // This tree holds one value per key, so a clash can only be between two different names. An
  // alias must therefore not repeat the name or another alias, or a single member would be found
  // twice and reported as a duplicate.
  for (std::string_view alias : aliases) {
    const nlohmann::json* under = findMember(object, alias);
    if (under == nullptr) continue;
    if (found != nullptr) return duplicateField(name);
    found = under;
  }
  return found;
}

std::string invalidValue(const JsonValue& value, std::string_view expected, std::string_view field) {
  return invalidValue(value, expected).message + forField(field);
}

Result<void> decodeValue(const JsonValue& value, bool& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::Boolean) return fail(invalidType(value, "a boolean", field));
  out = value.asBoolean();
  return {};
}

Result<void> decodeValue(const JsonValue& value, double& out, std::string_view field) {
  // Integers are accepted too, so 3 is read as 3.0; beyond 2^53 the conversion may round.
  if (!value.isNumber()) return fail(invalidType(value, "a number", field));
  out = value.asDouble();
  return {};
}

Result<void> decodeValue(const JsonValue& value, std::string& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::String) return fail(invalidType(value, "a string", field));
  out = value.asString();
  return {};
}

Result<void> decodeValue(const JsonValue& value, std::filesystem::path& out, std::string_view field) {
  std::string text;
  if (auto result = decodeValue(value, text, field); !result) return result;
  out = text;
  return {};
}
nlohmann::ordered_json encodeValue(const std::filesystem::path& value, EncodeTag) {
  return value.string();
}

// A whole number may be held as either integer kind, so both are tried, each through its own
// accessor. 255 passes; 256, -1 and the floating point 1.0 give nothing.
std::optional<std::uint8_t> decodeByte(const JsonValue& value) {
  if (value.kind() == JsonValue::Kind::Unsigned && value.asUnsigned() <= 255) {
    return static_cast<std::uint8_t>(value.asUnsigned());
  }
  if (value.kind() == JsonValue::Kind::Integer && value.asInteger() >= 0 && value.asInteger() <= 255) {
    return static_cast<std::uint8_t>(value.asInteger());
  }
  return std::nullopt;
}

Result<void> decodeValue(const JsonValue& value, std::array<std::uint8_t, 16>& out, std::string_view field) {
  constexpr std::string_view kExpected = "an array of 16 bytes";
  if (value.kind() != JsonValue::Kind::Array) return fail(invalidType(value, kExpected, field));
  // Settled before the loop, which indexes the items by the size of `out`.
  if (value.items().size() != out.size()) {
    return fail("invalid length " + std::to_string(value.items().size()) + ", expected " +
                std::string(kExpected) + " for field `" + std::string(field) + "`");
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto byte = decodeByte(value.items()[i]);
    // The message shows the offending item, not the array. Items before it have already been
    // written to `out` by then.
    if (!byte) return fail(invalidValue(value.items()[i], "a byte from 0 to 255", field));
    out[i] = *byte;
  }
  return {};
}
nlohmann::ordered_json encodeValue(const std::array<std::uint8_t, 16>& value, EncodeTag) {
  auto out = nlohmann::ordered_json::array();
  // Each byte is added as a number, giving the form the decoder above reads back.
  for (auto byte : value) out.push_back(byte);
  return out;
}

Result<void> decodeValue(const JsonValue& value, std::vector<std::string>& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::Array) return fail(invalidType(value, "a list of strings", field));
  // Collected aside, so a fault in a later item leaves `out` as it was, keeping a record's default
  // list whole.
  std::vector<std::string> decoded;
  for (const auto& item : value.items()) {
    std::string text;
    if (auto result = decodeValue(item, text, field); !result) return result;
    decoded.push_back(std::move(text));
  }
  out = std::move(decoded);
  return {};
}
nlohmann::ordered_json encodeValue(const std::vector<std::string>& value, EncodeTag) {
  return value;
}

nlohmann::ordered_json encodeValue(bool value, EncodeTag) {
  return value;
}
// JSON has no infinity or NaN; the library writes either as null when the value is serialised.
nlohmann::ordered_json encodeValue(double value, EncodeTag) {
  return value;
}
nlohmann::ordered_json encodeValue(const std::string& value, EncodeTag) {
  return value;
}

}  // namespace halvex::base
