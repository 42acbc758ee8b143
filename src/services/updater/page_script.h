// The updater's module of the page library: updater_module.js in this folder, embedded at build time.
// The updater has no page script of its own.
#pragma once

#include <string>
#include <string_view>

namespace halvex::updater {

// The text of {name}.js in this folder; empty when there is no such script.
std::string_view embeddedScript(std::string_view name);

// `__BRIDGE__.updater` (updater_module.js).
std::string moduleScript();

}  // namespace halvex::updater
