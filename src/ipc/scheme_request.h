// Parsing a POST on the "ipc" scheme into a call, checking the request in a fixed order so that the page
// always gets the first problem's text. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/bridge.h"
#include "ipc/command.h"
#include "url/url.h"

namespace halvex::ipc {

struct ParsedCall {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  url::Url origin;
  Body body;
  Headers headers;
  std::string invokeKey;
};

// Steps 2-9 of a POST (the web view was found): the error texts are those the page receives with 500.
Result<ParsedCall> parseSchemeRequest(const SchemeRequest& request);

// Visible ASCII (space to tilde, and tab): what a header value must be to be read as text.
bool isVisibleAscii(std::string_view value);

}  // namespace halvex::ipc
