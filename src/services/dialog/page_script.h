// The dialog service's page script: dialog.js in this folder, embedded at build time.
#pragma once

#include <string>
#include <string_view>

namespace halvex::dialog {

// The text of {name}.js in this folder; empty when there is no such script.
std::string_view embeddedScript(std::string_view name);

// The script as every page receives it: it stands in for the page's alert and confirm.
std::string pageScript();

// The service's module of the page library, `__BRIDGE__.dialog` (dialog_module.js).
std::string moduleScript();

}  // namespace halvex::dialog
