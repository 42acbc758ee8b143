/*
 * Words decoder faults as what was found followed by what was expected. Both message builders
 * describe the value through describeJson, so it reads alike whether its type or its range is
 * wrong.
 */
#include "ipc/arg_decode.h"

namespace halvex::ipc {

std::string describeJson(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    // The library stores 5 as unsigned and -5 as signed; both read as "integer".
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      // Invalid UTF-8 is replaced here, since dump() by default throws on it.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      // Containers are named without their content, which keeps messages short.
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error invalidType(const nlohmann::json& value, std::string_view expected) {
  return fail("invalid type: " + describeJson(value) + ", expected " + std::string(expected));
}

Error integerOutOfRange(const nlohmann::json& value, std::string_view typeName) {
  return fail("invalid value: " + describeJson(value) + ", expected " + std::string(typeName));
}

}  // namespace halvex::ipc
