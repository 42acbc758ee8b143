/*
 * Builds the error texts for JSON that does not decode, and looks up fields in an object. A value
 * in either JSON representation is put into words by describeJson, then wrapped with the kind of
 * fault and what was expected. Faults about names quote the name in backticks, and those for
 * unknown names add the accepted list. findField reports a repeated field through the same
 * helpers.
 */
#include "base/json_fields.h"

#include "base/try.h"

namespace halvex::base {

std::string describeJson(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Boolean:
      return value.asBoolean() ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Integer:
      return "integer `" + std::to_string(value.asInteger()) + "`";
    case JsonValue::Kind::Unsigned:
      return "integer `" + std::to_string(value.asUnsigned()) + "`";
    case JsonValue::Kind::Float:
      // dump writes a short form that reads back as the same number: `1.5`, where std::to_string
      // gives `1.500000`.
      return "floating point `" + nlohmann::json(value.asDouble()).dump() + "`";
    case JsonValue::Kind::String:
      // dump adds the quotes and escapes. The replace handler puts U+FFFD in place of invalid
      // UTF-8, where the default handler would throw.
      return "string " +
             nlohmann::json(value.asString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case JsonValue::Kind::Array:
      return "sequence";
    case JsonValue::Kind::Object:
      return "map";
  }
  return "value";
}

std::string describeJson(const nlohmann::json& value) {
  // A container is named by its kind alone, so only a scalar is worth converting.
  if (value.is_array() || value.is_binary()) return describeJson(JsonValue::array({}));
  if (value.is_object()) return describeJson(JsonValue::object({}));
  return describeJson(JsonValue::fromJson(value));
}

namespace {

// `Value` is either JSON type; overload resolution picks the describeJson that fits.
template <class Value>
Error invalid(std::string_view what, const Value& value, std::string_view expected) {
  return fail("invalid " + std::string(what) + ": " + describeJson(value) + ", expected " +
              std::string(expected));
}

std::string quoted(std::string_view name) {
  return "`" + std::string(name) + "`";
}

}  // namespace

Error invalidType(const JsonValue& value, std::string_view expected) {
  return invalid("type", value, expected);
}
Error invalidType(const nlohmann::json& value, std::string_view expected) {
  return invalid("type", value, expected);
}
Error invalidValue(const JsonValue& value, std::string_view expected) {
  return invalid("value", value, expected);
}
Error invalidValue(const nlohmann::json& value, std::string_view expected) {
  return invalid("value", value, expected);
}

Error missingField(std::string_view name) {
  return fail("missing field " + quoted(name));
}

Error duplicateField(std::string_view name) {
  return fail("duplicate field " + quoted(name));
}

Error unknownField(std::string_view name, const std::vector<std::string_view>& accepted) {
  return fail("unknown field " + quoted(name) + ", expected " + expectedFieldList(accepted));
}

Error unknownVariant(std::string_view name, const std::vector<std::string_view>& variants) {
  return fail("unknown variant " + quoted(name) + ", expected " + expectedFieldList(variants));
}

std::string expectedFieldList(const std::vector<std::string_view>& names) {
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

// The scan goes on after a hit, since only that reveals a repeat: with name `a` and alias `b`,
// {"b":1,"a":2} finds `b` first and then fails at `a`. The result is the address of the member
// itself, not a copy, so it must not be used once the object is gone.
Result<const JsonValue*> findField(const JsonValue& object, std::string_view name,
                                   std::initializer_list<std::string_view> aliases) {
  const JsonValue* found = nullptr;
  for (const auto& [key, value] : object.members()) {
    bool named = key == name;
    for (std::string_view alias : aliases) named = named || key == alias;
    if (!named) continue;
    if (found != nullptr) return duplicateField(name);
    found = &value;
  }
  // Null here is a success, so the caller decides whether absence is a fault. A field present with
  // a JSON null gives a non-null pointer.
  return found;
}

}  // namespace halvex::base
