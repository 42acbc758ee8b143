// The basic URL parser over a `UrlRecord`. Internal to the URL library; `parse` and
// `parseWithStateOverride` in url.h are its public faces.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "url/url.h"
#include "url/url_record.h"

namespace halvex::url {

// Runs the basic URL parser over `input` into `url`. Without a state override `url` must be clear and
// leading/trailing C0 controls and spaces are trimmed first. On failure `url` is left part-written:
// callers parse into a scratch record and discard it.
Result<void> runBasicParser(std::string_view input, const UrlRecord* base, UrlRecord& url,
                            std::optional<ParserState> stateOverride);

}  // namespace halvex::url
