// Reading typed fields out of JSON objects with the decoder messages users of our configuration and feed
// already know: "missing field `x`", "duplicate field `x`", "invalid type: string \"a\", expected a boolean".
//
// Pure functions over nlohmann::json values; nothing throws.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::updater::json_fields {

// "string \"abc\"", "integer `5`", "boolean `true`", "sequence", "map", "null", ...
std::string describe(const nlohmann::json& value);
std::string invalidType(const nlohmann::json& value, std::string_view expected);

// The value stored under `name` or one of its `aliases`; nullptr when none is present. A name and an alias
// both present are the same field given twice: "duplicate field `name`".
Result<const nlohmann::json*> find(const nlohmann::json& object, std::string_view name,
                                   std::initializer_list<std::string_view> aliases = {});

// Typed readers of an optional field. Absent or null gives nullopt.
Result<std::optional<bool>> optionalBool(const nlohmann::json& object, std::string_view name,
                                         std::initializer_list<std::string_view> aliases = {});
Result<std::optional<std::string>> optionalString(const nlohmann::json& object, std::string_view name,
                                                  std::initializer_list<std::string_view> aliases = {});
Result<std::optional<std::vector<std::string>>> optionalStrings(const nlohmann::json& object,
                                                                std::string_view name);
// A required string: absent gives "missing field `name`".
Result<std::string> requiredString(const nlohmann::json& object, std::string_view name,
                                   std::initializer_list<std::string_view> aliases = {});

}  // namespace halvex::updater::json_fields
