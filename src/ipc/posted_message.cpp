#include "ipc/posted_message.h"

#include <array>
#include <optional>

#include "ipc/arg_decode.h"
#include "ipc/page_json.h"

namespace halvex::ipc {
namespace {

constexpr std::array<std::string_view, 6> kFields = {"cmd",     "callback", "error",
                                                     "payload", "options",  "__BRIDGE_INVOKE_KEY__"};
constexpr std::array<std::string_view, 2> kOptionFields = {"headers", "customProtocolIpcBlocked"};

template <std::size_t N>
int fieldIndex(const std::array<std::string_view, N>& fields, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// The JSON library keeps the last of two equal keys without a word; a message that names a field twice
// is ambiguous, so the parse callback watches the keys of the message and of its options object.
class DuplicateWatch {
 public:
  bool onEvent(int depth, nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (duplicate_) return true;
    if (event == Event::key && depth == 1) {
      topKey_ = parsed.get<std::string>();
      note(seen_, fieldIndex(kFields, topKey_), topKey_);
    } else if (event == Event::object_start && depth == 1) {
      inOptions_ = topKey_ == "options";
      optionSeen_ = {};
    } else if (event == Event::object_end && depth == 1) {
      inOptions_ = false;
    } else if (event == Event::key && depth == 2 && inOptions_) {
      std::string key = parsed.get<std::string>();
      note(optionSeen_, fieldIndex(kOptionFields, key), key);
    }
    return true;
  }
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  template <std::size_t N>
  void note(std::array<bool, N>& seen, int index, const std::string& key) {
    if (index < 0) return;
    if (seen[static_cast<std::size_t>(index)]) duplicate_ = key;
    seen[static_cast<std::size_t>(index)] = true;
  }

  std::array<bool, kFields.size()> seen_{};
  std::array<bool, kOptionFields.size()> optionSeen_{};
  std::string topKey_;
  bool inOptions_ = false;
  std::optional<std::string> duplicate_;
};

Result<void> decodeOptions(const Json& options, PostedMessage& message) {
  if (options.is_null()) return {};
  if (!options.is_object()) return invalidType(options, "struct CallOptions");
  if (auto it = options.find("headers"); it != options.end()) {
    if (!it->is_object()) return invalidType(*it, "a map");
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string()) return invalidType(value, "a string");
      message.headers.add(name, value.get<std::string>());
    }
  }
  if (auto it = options.find("customProtocolIpcBlocked"); it != options.end()) {
    if (!it->is_boolean()) return invalidType(*it, "a boolean");
    message.customProtocolIpcBlocked = it->get<bool>();
  }
  return {};
}

}  // namespace

Result<PostedMessage> decodePostedMessage(std::string_view text) {
  if (exceedsJsonDepth(text)) return fail("recursion limit exceeded");
  DuplicateWatch watch;
  Json json;
  try {
    json = Json::parse(text, [&watch](int depth, Json::parse_event_t event, Json& parsed) {
      return watch.onEvent(depth, event, parsed);
    });
  } catch (const Json::exception& e) {
    return fail(parserMessage(e.what()));
  }
  if (watch.duplicate()) return fail("duplicate field `" + *watch.duplicate() + "`");
  if (!json.is_object()) return invalidType(json, "struct PostedMessage");

  PostedMessage message;
  auto field = [&](std::string_view name) -> const Json* {
    auto it = json.find(name);
    return it == json.end() ? nullptr : &*it;
  };
  auto missing = [](std::string_view name) { return fail("missing field `" + std::string(name) + "`"); };

  // Fields are checked in declaration order, so the first missing or malformed one is the one reported.
  const Json* cmd = field("cmd");
  if (!cmd) return missing("cmd");
  Result<std::string> cmdText = decodeJson<std::string>(*cmd);
  if (!cmdText) return cmdText.error();
  message.cmd = std::move(*cmdText);

  const Json* callback = field("callback");
  if (!callback) return missing("callback");
  Result<std::uint32_t> callbackId = decodeJson<std::uint32_t>(*callback);
  if (!callbackId) return callbackId.error();
  message.callback = *callbackId;

  const Json* error = field("error");
  if (!error) return missing("error");
  Result<std::uint32_t> errorId = decodeJson<std::uint32_t>(*error);
  if (!errorId) return errorId.error();
  message.error = *errorId;

  const Json* payload = field("payload");
  if (!payload) return missing("payload");
  message.payload = *payload;

  if (const Json* options = field("options")) {
    Result<void> decoded = decodeOptions(*options, message);
    if (!decoded) return decoded.error();
  }

  const Json* key = field("__BRIDGE_INVOKE_KEY__");
  if (!key) return missing("__BRIDGE_INVOKE_KEY__");
  Result<std::string> keyText = decodeJson<std::string>(*key);
  if (!keyText) return keyText.error();
  message.invokeKey = std::move(*keyText);
  return message;
}

}  // namespace halvex::ipc
