// Decoding the text posted to the "ipc" message handler, in two readings. Pure; any thread.
//
// The text is a JSON object:
//   cmd (string), callback (u32), error (u32), payload (any JSON), options (optional: headers, an object of
//   strings, and customProtocolIpcBlocked, a boolean), __BRIDGE_INVOKE_KEY__ (string).
// Members of other names are ignored.
//
// A text may be tens of megabytes, so the first reading builds nothing of the payload or the options: it
// checks that the text is JSON and decodes the fields that say who sent the message and where its answer
// goes, so that a message with a wrong key costs one reading and no tree. Only a message whose key matched
// is read again, for its payload and options, within the text's value budget (base::JsonBudget). A
// payload that is an array of byte values (0 to 255), the form raw bytes take on this path, becomes bytes
// without a tree, as the same call's body does on the "ipc" scheme.
//
// Failures carry the decoder's message: "missing field `cmd`", "duplicate field `cmd`",
// "invalid type: string \"x\", expected u32", the JSON parser's message, or "more than {n} values".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/command.h"

namespace halvex::ipc {

struct PostedMessageHead {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string invokeKey;
};

struct PostedMessageBody {  // NOLINT(bugprone-exception-escape): nlohmann::json() never reaches its throw
  Body payload;
  Headers headers;
  bool customProtocolIpcBlocked = false;
};

// The whole text is read; fields are checked in the order above (options only for a repeat), so the first
// missing, repeated or malformed one is the one reported.
Result<PostedMessageHead> readPostedMessageHead(std::string_view text);

// For a text whose head was read: its payload and options.
Result<PostedMessageBody> readPostedMessageBody(std::string_view text);

}  // namespace halvex::ipc
