// The page's size and position arguments: {"Logical": {...}} or {"Physical": {...}}.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "host/window_controls.h"

namespace halvex::window {

// {"Logical": {"width": w, "height": h}} or the same with "Physical".
Result<host::Dimensions> decodeSize(const nlohmann::json& value);
// {"Logical": {"x": x, "y": y}} or the same with "Physical".
Result<host::Dimensions> decodePosition(const nlohmann::json& value);

}  // namespace halvex::window
