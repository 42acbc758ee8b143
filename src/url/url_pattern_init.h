// "Process a URLPatternInit": fills a set of components from a base URL and canonicalises them, either
// as pattern text (for create()) or as plain URL components (for test()/exec() inputs). Pure function;
// safe from any thread.
#pragma once

#include "base/result.h"
#include "url/url_pattern.h"

namespace halvex::url::pattern_internal {

enum class InitType { Pattern, Url };

// `defaults` holds the starting value of each component (absent for patterns, "" for inputs).
Result<UrlPatternInit> processInit(const UrlPatternInit& init, InitType type, const UrlPatternInit& defaults);

}  // namespace halvex::url::pattern_internal
