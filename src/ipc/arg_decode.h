// Decoding command arguments from JSON, with decoder messages in one familiar form:
// "invalid type: integer `5`, expected a string".
//
// `decodeJson<T>` covers the shapes commands take: strings, booleans, integers (range-checked), doubles,
// any JSON, optionals (null -> empty), vectors and string-keyed maps of those. Records are tables of fields
// (base/record_codec.h); jsonField() makes a field of one of these types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json_fields.h"
#include "base/record_codec.h"
#include "base/result.h"

namespace halvex::ipc {

// The decoder's messages, shared with every other decoder of the program: services word the faults of
// their own records with these too.
using base::describeJson;
using base::invalidType;
using base::invalidValue;

template <class T>
struct JsonDecoder;

template <class T>
Result<T> decodeJson(const nlohmann::json& value) {
  return JsonDecoder<T>::decode(value);
}

template <>
struct JsonDecoder<nlohmann::json> {
  static Result<nlohmann::json> decode(const nlohmann::json& value) { return value; }
};

template <>
struct JsonDecoder<std::string> {
  static Result<std::string> decode(const nlohmann::json& value) {
    if (!value.is_string()) return invalidType(value, "a string");
    return value.get<std::string>();
  }
};

template <>
struct JsonDecoder<bool> {
  static Result<bool> decode(const nlohmann::json& value) {
    if (!value.is_boolean()) return invalidType(value, "a boolean");
    return value.get<bool>();
  }
};

template <>
struct JsonDecoder<double> {
  static Result<double> decode(const nlohmann::json& value) {
    if (!value.is_number()) return invalidType(value, "f64");
    return value.get<double>();
  }
};

// Integers: whole JSON numbers in the type's range; "u32", "i64" ... name the expected type.
template <class T>
constexpr std::string_view integerTypeName() {
  if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
  } else {
    return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
  }
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JsonDecoder<T> {
  static Result<T> decode(const nlohmann::json& value) {
    constexpr std::string_view name = integerTypeName<T>();
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return invalidValue(value, name);
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0) return invalidValue(value, name);
        if (static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return invalidValue(value, name);
      } else {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
          return invalidValue(value, name);
        }
      }
      return static_cast<T>(v);
    }
    return invalidType(value, name);
  }
};

template <class T>
struct JsonDecoder<std::optional<T>> {
  static Result<std::optional<T>> decode(const nlohmann::json& value) {
    if (value.is_null()) return std::optional<T>();
    Result<T> inner = decodeJson<T>(value);
    if (!inner) return inner.error();
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct JsonDecoder<std::vector<T>> {
  static Result<std::vector<T>> decode(const nlohmann::json& value) {
    if (!value.is_array()) return invalidType(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) {
      Result<T> decoded = decodeJson<T>(item);
      if (!decoded) return decoded.error();
      out.push_back(std::move(*decoded));
    }
    return out;
  }
};

template <class T>
struct JsonDecoder<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> decode(const nlohmann::json& value) {
    if (!value.is_object()) return invalidType(value, "a map");
    std::map<std::string, T> out;
    for (const auto& [key, item] : value.items()) {
      Result<T> decoded = decodeJson<T>(item);
      if (!decoded) return decoded.error();
      out.emplace(key, std::move(*decoded));
    }
    return out;
  }
};

// A field of a record over nlohmann::json (base/record_codec.h), read into `member` as decodeJson reads its
// type (the optional's value type for an optional member), with the decoder's message as it is. Absent or
// null keeps the member's default.
template <class Member>
struct MemberValue {
  using type = Member;
};
template <class T>
struct MemberValue<std::optional<T>> {
  using type = T;
};
template <class Record, class Member>
base::FieldCodec<Record, nlohmann::json> jsonField(Member Record::*member, std::string_view name,
                                                   std::initializer_list<std::string_view> aliases = {}) {
  return base::customField<Record, nlohmann::json>(
      name,
      [member](const nlohmann::json& value, Record& record) -> Result<void> {
        if (value.is_null()) return {};
        auto decoded = decodeJson<typename MemberValue<Member>::type>(value);
        if (!decoded) return decoded.error();
        record.*member = std::move(*decoded);
        return {};
      },
      aliases);
}

}  // namespace halvex::ipc
