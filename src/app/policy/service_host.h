// URLs on the workspace service host: the application page, the update feed and the policy's patterns all
// start with "https://" + the host, so the host is checked the same way for each of them.
#pragma once

#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace halvex::policy {

// "https://" + `serviceHost` + `path`, parsed. `serviceHost` is a host name with an optional ":port" (the
// build setting halvex::settings::kServiceHost in the program). Fails with "the service host `{host}`
// does not make a valid https URL" when the text does not parse, or when the host does not stand alone
// and part of it would land in another component of the URL.
Result<url::Url> serviceUrl(std::string_view serviceHost, std::string_view path);

}  // namespace halvex::policy
