// How an answer travels back: as the custom scheme's response, or as a callback script evaluated in the
// page. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ipc/bridge.h"
#include "ipc/command.h"

namespace halvex::ipc {

// Arguments above this many bytes that start with "{" or "[" are passed through JSON.parse, which the
// engine parses faster than an object literal of the same size.
inline constexpr std::size_t kJsonParseThreshold = 10240;
// A JSON.parse expression this long or longer would exceed the engine's string limit; the plain text is
// used instead.
inline constexpr std::size_t kJsonParseLimit = 1073741822;

// The command answer on the custom scheme: status 200, "bridge-response" ok/error, its content type.
SchemeResponse schemeAnswer(const Answer& answer);
// A malformed request, another method, or a missing web view: `status` with a text/plain body.
SchemeResponse schemeFailure(int status, std::string_view text);
// The CORS preflight answer.
SchemeResponse schemeOptions();

// "window.__BRIDGE_INTERNALS__.runCallback({id}, {argument})": the result id for a result, the error
// id for an error.
std::string callbackScript(std::uint32_t resultId, std::uint32_t errorId, const Answer& answer);
// The argument text for a JSON text, applying the JSON.parse rule above.
std::string callbackArgument(std::string_view json);
// "JSON.parse('...')" of `json`, with every backslash and single quote escaped by a backslash.
std::string jsonParseExpression(std::string_view json);
// A JSON array of numbers, the form raw bytes take in a script.
std::string bytesAsJsonArray(const Bytes& bytes);

}  // namespace halvex::ipc
