// A capability policy for end-to-end tests only: the built-in policy, plus the dialog commands and the
// commands of the built-in services (event, window, webview, app, path, resources, image, menu) for the test
// workspace's pages in the window "main", so that tests can drive native dialogs, events and windows from a
// page. It is built into the test program alone, never into the application.
#pragma once

#include <string_view>

#include "app/policy/capability_policy.h"
#include "base/result.h"

namespace halvex::e2e {

Result<policy::CapabilityPolicy> buildTestPolicy(std::string_view serviceHost);

}  // namespace halvex::e2e
