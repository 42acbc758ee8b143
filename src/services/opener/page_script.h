// The opener's page script: opener.js in this folder, embedded at build time.
#pragma once

#include <string>
#include <string_view>

namespace halvex::opener {

// The text of {name}.js in this folder; empty when there is no such script.
std::string_view embeddedScript(std::string_view name);

// The script as every page receives it: it hands blank-target and modified link clicks to open_url.
std::string pageScript();

// The service's module of the page library, `__BRIDGE__.opener` (opener_module.js).
std::string moduleScript();

}  // namespace halvex::opener
