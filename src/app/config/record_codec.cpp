/*
 * Implements the codecs for booleans, numbers and strings, and the message builders that end a
 * shared type or value message with the name of the field at fault.
 */
#include "app/config/record_codec.h"

namespace halvex::app {

namespace {

std::string forField(std::string_view field) {
  return " for field `" + std::string(field) + "`";
}

}  // namespace

std::string invalidType(const JsonValue& value, std::string_view expected, std::string_view field) {
  return base::invalidType(value, expected).message + forField(field);
}

std::string invalidValue(const JsonValue& value, std::string_view expected, std::string_view field) {
  return base::invalidValue(value, expected).message + forField(field);
}

// The kind is checked before `out` is written, so a failure leaves the caller's value as it was.
// Null is a wrong kind here; the std::optional overload deals with it before calling a leaf
// decoder.
Result<void> decodeValue(const JsonValue& value, bool& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::Boolean) return fail(invalidType(value, "a boolean", field));
  out = value.asBoolean();
  return {};
}

// Whole numbers are accepted too, so `800` and `800.0` both fill a double.
Result<void> decodeValue(const JsonValue& value, double& out, std::string_view field) {
  if (!value.isNumber()) return fail(invalidType(value, "a number", field));
  out = value.asDouble();
  return {};
}

Result<void> decodeValue(const JsonValue& value, std::string& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::String) return fail(invalidType(value, "a string", field));
  out = value.asString();
  return {};
}

nlohmann::ordered_json encodeValue(bool value, EncodeTag) {
  return value;
}
nlohmann::ordered_json encodeValue(double value, EncodeTag) {
  return value;
}
nlohmann::ordered_json encodeValue(const std::string& value, EncodeTag) {
  return value;
}

}  // namespace halvex::app
