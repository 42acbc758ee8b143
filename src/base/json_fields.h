// The decoder's messages, and reading typed fields out of JSON objects with them. Every decoder of the
// program words its faults through here, so the page, the log and the configuration all see one form:
//   "missing field `x`", "duplicate field `x`", "unknown field `x`, expected `a` or `b`",
//   "unknown variant `x`, expected one of `a`, `b`, `c`",
//   "invalid type: string \"a\", expected a boolean", "invalid value: integer `300`, expected u8".
//
// Pure functions; nothing throws.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "base/result.h"

namespace halvex::base {

// How a message names a value: null, boolean `true`, integer `5`, floating point `1.5`, string "x",
// sequence, map.
std::string describeJson(const JsonValue& value);
std::string describeJson(const nlohmann::json& value);

Error invalidType(const JsonValue& value, std::string_view expected);
Error invalidType(const nlohmann::json& value, std::string_view expected);
Error invalidValue(const JsonValue& value, std::string_view expected);
Error invalidValue(const nlohmann::json& value, std::string_view expected);
Error missingField(std::string_view name);
Error duplicateField(std::string_view name);
// `accepted` lists every name the record takes, aliases included.
Error unknownField(std::string_view name, const std::vector<std::string_view>& accepted);
Error unknownVariant(std::string_view name, const std::vector<std::string_view>& variants);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`", or "there are no fields".
std::string expectedFieldList(const std::vector<std::string_view>& names);

// The value of the field `name` of `object`, given under its name or one of its `aliases`; nullptr when
// absent (or when `object` is no object). A field given twice, under any mix of its names, is
// "duplicate field `name`". Other members, repeated or not, are not looked at.
Result<const JsonValue*> findField(const JsonValue& object, std::string_view name,
                                   std::initializer_list<std::string_view> aliases = {});

}  // namespace halvex::base
