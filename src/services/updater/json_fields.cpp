/*
 * Turns one field of a JSON object into a typed value or an error message. Each reader first calls
 * find, which settles aliases and duplicates, then checks the JSON type before converting, so a
 * mismatch becomes a message from invalidType and describe instead of an exception. A null pointer
 * from find means the field is absent, while a pointer to a JSON null means it was written as
 * null; the optional readers treat both alike, requiredString does not.
 */
#include "services/updater/json_fields.h"

namespace halvex::updater::json_fields {

using nlohmann::json;

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // The parser stores non-negative integers as unsigned, so 18446744073709551615 prints in full
    // here, where a signed read would not hold it.
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      // dump writes the short form, 0.1, where std::to_string would give 0.100000.
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      return "discarded value";
  }
  return "unknown value";
}

std::string invalidType(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

Result<const json*> find(const json& object, std::string_view name,
                         std::initializer_list<std::string_view> aliases) {
  const json* found = nullptr;
  // Returns false only when a second spelling of the field turns up; a missing key is not an
  // error.
  auto look = [&](std::string_view key) -> bool {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (found != nullptr) return false;
    // Points into `object`, so the result is valid only while the caller keeps that object alive
    // and unchanged.
    found = &*it;
    return true;
  };
  bool unique = look(name);
  for (std::string_view alias : aliases) unique = unique && look(alias);
  // Reports the main name whichever spellings clashed: "version" with alias "name" gives
  // "duplicate field `version`".
  if (!unique) return fail("duplicate field `" + std::string(name) + "`");
  return found;
}

Result<std::optional<bool>> optionalBool(const json& object, std::string_view name,
                                         std::initializer_list<std::string_view> aliases) {
  auto field = find(object, name, aliases);
  if (!field) return field.error();
  if (*field == nullptr || (*field)->is_null()) return std::optional<bool>();
  if (!(*field)->is_boolean()) return fail(invalidType(**field, "a boolean"));
  return std::optional<bool>((*field)->get<bool>());
}

Result<std::optional<std::string>> optionalString(const json& object, std::string_view name,
                                                  std::initializer_list<std::string_view> aliases) {
  auto field = find(object, name, aliases);
  if (!field) return field.error();
  if (*field == nullptr || (*field)->is_null()) return std::optional<std::string>();
  if (!(*field)->is_string()) return fail(invalidType(**field, "a string"));
  return std::optional<std::string>((*field)->get<std::string>());
}

Result<std::optional<std::vector<std::string>>> optionalStrings(const json& object, std::string_view name) {
  auto field = find(object, name);
  if (!field) return field.error();
  if (*field == nullptr || (*field)->is_null()) return std::optional<std::vector<std::string>>();
  if (!(*field)->is_array()) return fail(invalidType(**field, "a sequence"));
  std::vector<std::string> items;
  for (const json& item : **field) {
    // A null item is not skipped: ["a", null] fails with "invalid type: null, expected a string".
    if (!item.is_string()) return fail(invalidType(item, "a string"));
    items.push_back(item.get<std::string>());
  }
  return std::optional<std::vector<std::string>>(std::move(items));
}

Result<std::string> requiredString(const json& object, std::string_view name,
                                   std::initializer_list<std::string_view> aliases) {
  auto field = find(object, name, aliases);
  if (!field) return field.error();
  // Only an absent field is missing. An explicit null falls through to the type check and is
  // reported as an invalid type.
  if (*field == nullptr) return fail("missing field `" + std::string(name) + "`");
  if (!(*field)->is_string()) return fail(invalidType(**field, "a string"));
  return (*field)->get<std::string>();
}

}  // namespace halvex::updater::json_fields
