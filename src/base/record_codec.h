// Table-driven decoding of JSON records: every record of the program (configuration, release manifest,
// updater settings, notification and dialog options, page commands' arguments) is a table of FieldCodec,
// read by one of two readers:
//   decodeRecord: members in document order, strict: "unknown field `{field}`, expected {list}" (the list
//                 names every accepted name, aliases included), "duplicate field `{field}`" (an alias and its
//                 name count as the same field), "missing field `{field}`";
//   decodeFields: fields in table order, each looked up by its names, members it does not name ignored, so
//                 the first fault of the table is the one reported.
// Both walk base::JsonValue (which keeps repeated keys) and nlohmann::json (what a page call's body is parsed
// into) in place, through the small adapter below; a field's decoder may take a context (a command's takes
// the call, ipc/command_args.h). The encoder writes each field under its serialised name in table order.
//
// Leaf codecs for records read with field() are the overloads of decodeValue()/encodeValue(), whose faults
// end in " for field `{field}`". Those for standard types are declared here, before the templates that call
// them, since argument-dependent lookup would not look for them in this namespace. Any other type becomes
// decodable by adding both overloads in its own namespace, before the record table that uses it:
// argument-dependent lookup finds them there. Records that word their faults otherwise build their fields
// with customField().
// Nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fields.h"
#include "base/json_value.h"
#include "base/result.h"

namespace halvex::base {

// ---- leaf codecs ------------------------------------------------------------------------------------------

// Brings the encoders into argument-dependent lookup, so overloads for types of this namespace declared
// after the templates below (in the file that defines a record) are found at instantiation.
struct EncodeTag {};

// `field` is the serialised name of the field being read, for the message.

std::string invalidType(const JsonValue& value, std::string_view expected, std::string_view field);
std::string invalidValue(const JsonValue& value, std::string_view expected, std::string_view field);
// A whole number from 0 to 255, or nothing.
std::optional<std::uint8_t> decodeByte(const JsonValue& value);

Result<void> decodeValue(const JsonValue& value, bool& out, std::string_view field);
Result<void> decodeValue(const JsonValue& value, double& out, std::string_view field);
Result<void> decodeValue(const JsonValue& value, std::string& out, std::string_view field);
Result<void> decodeValue(const JsonValue& value, std::vector<std::string>& out, std::string_view field);
Result<void> decodeValue(const JsonValue& value, std::filesystem::path& out, std::string_view field);
Result<void> decodeValue(const JsonValue& value, std::array<std::uint8_t, 16>& out, std::string_view field);
nlohmann::ordered_json encodeValue(bool value, EncodeTag);
nlohmann::ordered_json encodeValue(double value, EncodeTag);
nlohmann::ordered_json encodeValue(const std::string& value, EncodeTag);
nlohmann::ordered_json encodeValue(const std::vector<std::string>& value, EncodeTag);
nlohmann::ordered_json encodeValue(const std::filesystem::path& value, EncodeTag);
nlohmann::ordered_json encodeValue(const std::array<std::uint8_t, 16>& value, EncodeTag);

// Absent or null leaves the optional empty.
template <class T>
Result<void> decodeValue(const JsonValue& value, std::optional<T>& out, std::string_view field) {
  if (value.isNull()) {
    out.reset();
    return {};
  }
  T decoded{};
  if (auto result = decodeValue(value, decoded, field); !result) return result;
  out = std::move(decoded);
  return {};
}

template <class T>
nlohmann::ordered_json encodeValue(const std::optional<T>& value, EncodeTag) {
  return value ? encodeValue(*value, EncodeTag{}) : nlohmann::ordered_json(nullptr);
}

std::string invalidType(const nlohmann::json& value, std::string_view expected, std::string_view field);

// ---- the two trees ----------------------------------------------------------------------------------------

// What a record reader asks of an object, for base::JsonValue (which keeps repeated keys) and for
// nlohmann::json (what a page call's body is parsed into). Both are walked in place: nothing is converted.
inline bool isObject(const JsonValue& value) {
  return value.kind() == JsonValue::Kind::Object;
}
inline bool isObject(const nlohmann::json& value) {
  return value.is_object();
}
// The first member named `key`; nullptr when there is none, or when `value` is no object.
const JsonValue* findMember(const JsonValue& value, std::string_view key);
inline const nlohmann::json* findMember(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}
// The field `name` of `object`, given under its name or one of its `aliases`; nullptr when absent (or when
// `object` is no object). A field given twice, under any mix of its names, is "duplicate field `name`".
Result<const JsonValue*> findFieldOf(const JsonValue& object, std::string_view name,
                                     const std::vector<std::string_view>& aliases);
Result<const nlohmann::json*> findFieldOf(const nlohmann::json& object, std::string_view name,
                                          const std::vector<std::string_view>& aliases);
// Calls `visit(key, member)` for each member in document order, up to the first failure.
template <class Visit>
Result<void> forEachMember(const JsonValue& object, Visit&& visit) {
  for (const auto& [key, member] : object.members()) {
    if (auto result = visit(std::string_view(key), member); !result) return result;
  }
  return {};
}
template <class Visit>
Result<void> forEachMember(const nlohmann::json& object, Visit&& visit) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (auto result = visit(std::string_view(it.key()), it.value()); !result) return result;
  }
  return {};
}

// ---- records ----------------------------------------------------------------------------------------------

// The context of a record that needs none.
struct NoContext {};

// One field of a record over the tree `Json`; `Context` is what its decoders are given besides the value.
template <class Record, class Json = JsonValue, class Context = NoContext>
struct FieldCodec {
  std::string_view name;
  std::vector<std::string_view> aliases;
  bool required = false;
  // How a declared surface names the value's type, and for an optional field what its absence means.
  std::string_view type = {};
  std::string_view whenAbsent = {};
  std::function<Result<void>(const Json&, Record&, const Context&)> decode;
  // Null for a record that is only read.
  std::function<nlohmann::ordered_json(const Record&)> encode;
};

// A field stored in `member`, serialised as `name`, also accepted under `aliases`. Fields are optional
// (absent keeps the record's default) unless made with requiredField().
template <class Record, class T>
FieldCodec<Record> field(T Record::*member, std::string_view name,
                         std::initializer_list<std::string_view> aliases = {}) {
  return FieldCodec<Record>{
      name,
      std::vector<std::string_view>(aliases),
      false,
      {},
      {},
      [member, name](const JsonValue& value, Record& record, const NoContext&) {
        return decodeValue(value, record.*member, name);
      },
      [member](const Record& record) { return encodeValue(record.*member, EncodeTag{}); }};
}

template <class Record, class T>
FieldCodec<Record> requiredField(T Record::*member, std::string_view name) {
  FieldCodec<Record> codec = field(member, name);
  codec.required = true;
  return codec;
}

// A field read by `decode(value, record)`, for a record whose fields are read in a wording of its own.
template <class Record, class Json, class Decode>
FieldCodec<Record, Json> customField(std::string_view name, Decode decode,
                                     std::initializer_list<std::string_view> aliases = {}) {
  return FieldCodec<Record, Json>{
      name,
      std::vector<std::string_view>(aliases),
      false,
      {},
      {},
      [decode = std::move(decode)](const Json& value, Record& record, const NoContext&) {
        return decode(value, record);
      },
      nullptr};
}
template <class Record, class Json, class Decode>
FieldCodec<Record, Json> requiredCustomField(std::string_view name, Decode decode,
                                             std::initializer_list<std::string_view> aliases = {}) {
  FieldCodec<Record, Json> codec = customField<Record, Json>(name, std::move(decode), aliases);
  codec.required = true;
  return codec;
}

// Decodes `value` as a record over `fields`, starting from `record` (the defaults). Members are read in
// document order, so the first fault in the text is the one reported. `what` names the record in an
// invalid-type message ("a window description").
template <class Record, class Json, class Context = NoContext>
Result<void> decodeRecord(const Json& value, const std::vector<FieldCodec<Record, Json, Context>>& fields,
                          Record& record, std::string_view what, std::string_view field,
                          const Context& context = {}) {
  if (!isObject(value)) return fail(invalidType(value, what, field));
  std::vector<bool> seen(fields.size(), false);
  auto result = forEachMember(value, [&](std::string_view key, const Json& member) -> Result<void> {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < fields.size() && !index; ++i) {
      if (fields[i].name == key) index = i;
      for (std::string_view alias : fields[i].aliases) {
        if (alias == key) index = i;
      }
    }
    if (!index) {
      std::vector<std::string_view> names;
      for (const auto& f : fields) {
        names.push_back(f.name);
        names.insert(names.end(), f.aliases.begin(), f.aliases.end());
      }
      return unknownField(key, names);
    }
    if (seen[*index]) return duplicateField(fields[*index].name);
    seen[*index] = true;
    return fields[*index].decode(member, record, context);
  });
  if (!result) return result;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return missingField(fields[i].name);
  }
  return {};
}

// Reads the fields of `object` in table order, each looked up under its names, so the first fault of the
// table is the one reported; members the table does not name are ignored. A field given twice is "duplicate
// field `x`"; `missing(name)` words an absent required one. `object` must be an object (the caller words
// that fault, as it names the record).
template <class Record, class Json, class Context, class Missing>
Result<void> decodeFields(const Json& object, const std::vector<FieldCodec<Record, Json, Context>>& fields,
                          Record& record, const Context& context, Missing&& missing) {
  for (const auto& f : fields) {
    auto found = findFieldOf(object, f.name, f.aliases);
    if (!found) return found.error();
    if (*found == nullptr) {
      if (f.required) return missing(f.name);
      continue;
    }
    if (auto result = f.decode(**found, record, context); !result) return result;
  }
  return {};
}
template <class Record, class Json>
Result<void> decodeFields(const Json& object, const std::vector<FieldCodec<Record, Json>>& fields,
                          Record& record) {
  return decodeFields(object, fields, record, NoContext{},
                      [](std::string_view name) -> Result<void> { return missingField(name); });
}

template <class Record, class Json, class Context>
nlohmann::ordered_json encodeRecord(const Record& record,
                                    const std::vector<FieldCodec<Record, Json, Context>>& fields) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& f : fields) out[std::string(f.name)] = f.encode(record);
  return out;
}

}  // namespace halvex::base
