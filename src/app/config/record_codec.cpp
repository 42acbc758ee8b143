#include "app/config/record_codec.h"

namespace halvex::app {

std::string invalidType(const JsonValue& value, std::string_view expected, std::string_view field) {
  return "invalid type: " + value.describe() + ", expected " + std::string(expected) + " for field `" +
         std::string(field) + "`";
}

std::string invalidValue(const JsonValue& value, std::string_view expected, std::string_view field) {
  return "invalid value: " + value.describe() + ", expected " + std::string(expected) + " for field `" +
         std::string(field) + "`";
}

Result<void> decodeValue(const JsonValue& value, bool& out, std::string_view field) {
  if (value.kind() != JsonValue::Kind::Boolean) return fail(invalidType(value, "a boolean", field));
  out = value.asBoolean();
  return {};
}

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

std::string expectedFieldList(const std::vector<std::string_view>& names) {
  auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  switch (names.size()) {
    case 0:
      return "there are no fields";
    case 1:
      return quoted(names[0]);
    case 2:
      return quoted(names[0]) + " or " + quoted(names[1]);
    default:
      break;
  }
  std::string list = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ", ";
    list += quoted(names[i]);
  }
  return list;
}

}  // namespace halvex::app
