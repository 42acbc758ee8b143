// A page command's arguments, declared once as a record: a struct with one member per key the page sends,
// and its field table (base/record_codec.h) built here. The dispatcher decodes the call's body with that
// table before the handler runs, and the command's row derives its ArgSpec list (the keys, their types as
// the shipped surface names them, which are required, and what each optional one's absence means) from the
// same table.
//
//   struct OpenUrlArgs {
//     std::string url;
//     std::optional<std::string> with;
//     static ipc::ArgFields<OpenUrlArgs> fields() {
//       return {ipc::arg(&OpenUrlArgs::url, "url"),
//               ipc::optionalArg(&OpenUrlArgs::with, "with", "the default application")};
//     }
//   };
//
// Keys are read in table order, so the first fault of the table is the one answered. Keys the table does
// not name are ignored, as the page's library may send more than a command reads. The failures, as the
// page receives them:
//   raw body:       "command {command} expected a value for key {key} but the IPC call used a bytes
//                   payload"
//   missing (req.): "command {command} missing required key {key}"
//   wrong shape:    "invalid args `{key}` for command `{command}`: {decoder message}"
//   bad channel:    "invalid channel value `{value}`, expected a string in the `__CHANNEL__:ID` format"
// A body that is not a JSON object counts as having no keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/record_codec.h"
#include "ipc/arg_decode.h"
#include "ipc/channel.h"
#include "ipc/command.h"

namespace halvex::ipc {

template <class Args>
using ArgField = base::FieldCodec<Args, Json, Request>;
template <class Args>
using ArgFields = std::vector<ArgField<Args>>;

// How one argument's value is read: the type's name on the shipped surface, and its decoder.
template <class T>
struct ArgType {
  std::string_view name;
  std::function<Result<T>(const Json&, const Request&)> decode;
  // The decoder's message is answered inside "invalid args `{key}` for command `{command}`: ...".
  bool inArgsMessage = true;
};

// A type with a decoder of the service's own: Result<T> decode(const Json&).
template <class T, class Decoder>
ArgType<T> argType(std::string_view name, Decoder decode) {
  return {name, [decode = std::move(decode)](const Json& value, const Request&) { return decode(value); }};
}

// The surface's names of the types decodeJson<T> reads.
template <class T>
constexpr std::string_view kStandardTypeName = {};
template <>
inline constexpr std::string_view kStandardTypeName<std::string> = "string";
template <>
inline constexpr std::string_view kStandardTypeName<bool> = "boolean";
template <>
inline constexpr std::string_view kStandardTypeName<double> = "f64";
template <>
inline constexpr std::string_view kStandardTypeName<std::uint8_t> = "u8";
template <>
inline constexpr std::string_view kStandardTypeName<std::uint16_t> = "u16";
template <>
inline constexpr std::string_view kStandardTypeName<std::uint32_t> = "u32";
template <>
inline constexpr std::string_view kStandardTypeName<std::uint64_t> = "u64";
template <>
inline constexpr std::string_view kStandardTypeName<std::int32_t> = "i32";
template <>
inline constexpr std::string_view kStandardTypeName<Json> = "json";
template <>
inline constexpr std::string_view kStandardTypeName<std::vector<std::string>> = "string[]";
template <>
inline constexpr std::string_view kStandardTypeName<std::vector<std::int32_t>> = "i32[]";

template <class T>
ArgType<T> standardType() {
  static_assert(!kStandardTypeName<T>.empty(), "name the type on the surface with argType()");
  return argType<T>(kStandardTypeName<T>, decodeJson<T>);
}

// `type`, or null for none; `name` names both on the surface ("string or null").
template <class T>
ArgType<std::optional<T>> orNull(std::string_view name, ArgType<T> type) {
  return {name,
          [decode = std::move(type.decode)](const Json& value,
                                            const Request& request) -> Result<std::optional<T>> {
            if (value.is_null()) return std::optional<T>();
            Result<T> decoded = decode(value, request);
            if (!decoded) return decoded.error();
            return std::optional<T>(std::move(*decoded));
          },
          type.inArgsMessage};
}

// "__CHANNEL__:{id}", bound to the calling web view. A value that is not even a string is named by its JSON
// text, so the page sees what it sent.
inline ArgType<Channel> channelType() {
  return {"channel",
          [](const Json& value, const Request& request) -> Result<Channel> {
            std::string text = value.is_string() ? value.get<std::string>()
                                                 : value.dump(-1, ' ', false, Json::error_handler_t::replace);
            return Channel::parse(text, request.webview, request.parked);
          },
          false};
}

namespace detail {

template <class Args, class Member, class T>
ArgField<Args> field(Member Args::*member, std::string_view key, bool required, std::string_view whenAbsent,
                     ArgType<T> type) {
  return {key,
          {},
          required,
          type.name,
          whenAbsent,
          [member, key, type](const Json& value, Args& args, const Request& request) -> Result<void> {
            Result<T> decoded = type.decode(value, request);
            if (!decoded) {
              if (!type.inArgsMessage) return decoded.error();
              return fail("invalid args `" + std::string(key) + "` for command `" + request.shortCommand +
                          "`: " + decoded.error().message);
            }
            args.*member = std::move(*decoded);
            return {};
          },
          nullptr};
}

}  // namespace detail

// A required argument under `key`, decoded as `type` into `member` (a T, or an optional of one for a type
// that has no empty value, such as a channel).
template <class Args, class Member, class T>
ArgField<Args> arg(Member Args::*member, std::string_view key, ArgType<T> type) {
  return detail::field(member, key, true, {}, std::move(type));
}
template <class Args, class T>
ArgField<Args> arg(T Args::*member, std::string_view key) {
  return detail::field(member, key, true, {}, standardType<T>());
}

// An optional argument: absent leaves the member as the record's default (empty, for an optional), which
// `whenAbsent` says the meaning of. A value that is present is decoded as `type`, null included.
template <class Args, class Member, class T>
ArgField<Args> optionalArg(Member Args::*member, std::string_view key, std::string_view whenAbsent,
                           ArgType<T> type) {
  return detail::field(member, key, false, whenAbsent, std::move(type));
}
template <class Args, class T>
ArgField<Args> optionalArg(std::optional<T> Args::*member, std::string_view key,
                           std::string_view whenAbsent) {
  return detail::field(member, key, false, whenAbsent, standardType<T>());
}

// The row's declaration, as the policy and the shipped surface read it.
template <class Args>
std::vector<ArgSpec> argSpecs(const ArgFields<Args>& fields) {
  std::vector<ArgSpec> specs;
  specs.reserve(fields.size());
  for (const ArgField<Args>& f : fields) specs.push_back({f.name, f.type, f.required, f.whenAbsent});
  return specs;
}

// Decodes the call's body as `Args`.
template <class Args>
Result<Args> decodeArgs(const ArgFields<Args>& fields, const Request& request) {
  Args args{};
  if (fields.empty()) return args;
  if (std::holds_alternative<Bytes>(request.body)) {
    return fail("command " + request.shortCommand + " expected a value for key " +
                std::string(fields.front().name) + " but the IPC call used a bytes payload");
  }
  const Json& body = std::get<Json>(request.body);
  auto decoded =
      base::decodeFields(body, fields, args, request, [&request](std::string_view key) -> Result<void> {
        return fail("command " + request.shortCommand + " missing required key " + std::string(key));
      });
  if (!decoded) return decoded.error();
  return args;
}

}  // namespace halvex::ipc
