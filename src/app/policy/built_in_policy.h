// The capability policy this program ships: pages of the workspace service, in the window labelled
// "main", may use the notification service in full and may ask the opener to open the service's
// mail-account connection pages. Everything else is refused to the page.
#pragma once

#include <string_view>

#include "app/policy/capability_policy.h"
#include "base/result.h"

namespace halvex::policy {

// Builds the policy for the workspace service at `serviceHost` (a host name with an optional ":port", the
// build setting halvex::settings::kServiceHost in the program). Every label and URL pattern is compiled
// here, once. Fails when the host does not make a valid URL or a pattern does not compile; the caller
// treats that as a fatal start-up error.
Result<CapabilityPolicy> buildCapabilityPolicy(std::string_view serviceHost);

}  // namespace halvex::policy
