// Decoding the text posted to the "ipc" message handler. Pure; any thread.
//
// The text is a JSON object:
//   cmd (string), callback (u32), error (u32), payload (any JSON), options (optional: headers, an object of
//   strings, and customProtocolIpcBlocked, a boolean), __BRIDGE_INVOKE_KEY__ (string).
// Members of other names are ignored. Failures carry the decoder's message: "missing field `cmd`",
// "duplicate field `cmd`", "invalid type: string \"x\", expected u32", or the JSON parser's message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/command.h"

namespace halvex::ipc {

struct PostedMessage {  // NOLINT(bugprone-exception-escape): nlohmann::json() never reaches its throw
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Json payload;
  Headers headers;
  bool customProtocolIpcBlocked = false;
  std::string invokeKey;
};

Result<PostedMessage> decodePostedMessage(std::string_view text);

}  // namespace halvex::ipc
