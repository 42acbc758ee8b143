#include "ipc/posted_message.h"

#include "base/json_fields.h"
#include "base/json_reader.h"
#include "ipc/arg_decode.h"

namespace halvex::ipc {
namespace {

using base::JsonValue;

// A message that names a field twice is ambiguous, so the message is read as a tree that keeps repeated
// keys, and each field is looked up there (which refuses a repeat). Keys of other names are ignored, and
// may repeat.
Result<const JsonValue*> requiredField(const JsonValue& message, std::string_view name) {
  auto field = base::findField(message, name);
  if (field && *field == nullptr) return base::missingField(name);
  return field;
}

template <class T>
Result<T> decodeField(const JsonValue& message, std::string_view name) {
  auto field = requiredField(message, name);
  if (!field) return field.error();
  return decodeJson<T>((*field)->toJson());
}

Result<void> decodeOptions(const JsonValue& options, PostedMessage& message) {
  if (options.isNull()) return {};
  if (options.kind() != JsonValue::Kind::Object) return invalidType(options, "struct CallOptions");
  auto headers = base::findField(options, "headers");
  if (!headers) return headers.error();
  if (*headers != nullptr) {
    // Read whole: a header named twice keeps its last value.
    const Json map = (*headers)->toJson();
    if (!map.is_object()) return invalidType(map, "a map");
    for (const auto& [name, value] : map.items()) {
      if (!value.is_string()) return invalidType(value, "a string");
      message.headers.add(name, value.get<std::string>());
    }
  }
  auto blocked = base::findField(options, "customProtocolIpcBlocked");
  if (!blocked) return blocked.error();
  if (*blocked != nullptr) {
    Result<bool> flag = decodeJson<bool>((*blocked)->toJson());
    if (!flag) return flag.error();
    message.customProtocolIpcBlocked = *flag;
  }
  return {};
}

}  // namespace

Result<PostedMessage> decodePostedMessage(std::string_view text) {
  Result<JsonValue> json = base::readJson(text);
  if (!json) return json.error();
  if (json->kind() != JsonValue::Kind::Object) return invalidType(*json, "struct PostedMessage");

  PostedMessage message;
  // Fields are checked in declaration order, so the first missing, repeated or malformed one is the one
  // reported.
  Result<std::string> cmd = decodeField<std::string>(*json, "cmd");
  if (!cmd) return cmd.error();
  message.cmd = std::move(*cmd);

  Result<std::uint32_t> callback = decodeField<std::uint32_t>(*json, "callback");
  if (!callback) return callback.error();
  message.callback = *callback;

  Result<std::uint32_t> error = decodeField<std::uint32_t>(*json, "error");
  if (!error) return error.error();
  message.error = *error;

  Result<const JsonValue*> payload = requiredField(*json, "payload");
  if (!payload) return payload.error();
  message.payload = (*payload)->toJson();

  Result<const JsonValue*> options = base::findField(*json, "options");
  if (!options) return options.error();
  if (*options != nullptr) {
    Result<void> decoded = decodeOptions(**options, message);
    if (!decoded) return decoded.error();
  }

  Result<std::string> key = decodeField<std::string>(*json, "__BRIDGE_INVOKE_KEY__");
  if (!key) return key.error();
  message.invokeKey = std::move(*key);
  return message;
}

}  // namespace halvex::ipc
