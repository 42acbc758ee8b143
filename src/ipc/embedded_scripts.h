// The page scripts compiled into the binary (generated from src/ipc/scripts/*.js at build time).
#pragma once

#include <string_view>

namespace halvex::ipc {

// The text of scripts/{name}.js; empty when there is no such script.
std::string_view embeddedScript(std::string_view name);

}  // namespace halvex::ipc
