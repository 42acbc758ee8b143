// The scope values the capability policy attaches to a permitted call. The service that owns the command
// decodes each value into its own entry type and applies the deny values first, then the allow values.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

namespace halvex::services {

struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

}  // namespace halvex::services
