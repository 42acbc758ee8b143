// Resolving a window's `url` to the address its web view loads.
#pragma once

#include "app/config/window_record.h"
#include "base/result.h"
#include "url/url.h"

namespace halvex::app {

// An absolute URL is used unchanged. Otherwise the text is a path inside the application: exactly
// "index.html" is the application URL itself, anything else is resolved against the application URL as a
// relative reference ("settings" against https://host/app gives https://host/settings). Fails only when the
// text is neither an absolute URL nor a valid relative reference.
Result<url::Url> resolveWindowUrl(const WindowUrl& windowUrl, const url::Url& applicationUrl);

}  // namespace halvex::app
