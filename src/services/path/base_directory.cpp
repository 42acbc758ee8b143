/*
 * Maps a directory number to a path. The application's own directories are built from one of the
 * user's roots plus the identifier, and the others come straight from `system`. A missing root
 * travels as an empty optional to a single failure at the end.
 */
#include "services/path/base_directory.h"

#include <array>
#include <string_view>

#include "services/path/path_functions.h"

namespace halvex::path {
namespace {

// The order must follow the enumerators, which start at 1, so a name sits at `number - 1`: AppLog
// is 17 and stands at index 16. A new or moved enumerator needs the same change here.
constexpr std::array<std::string_view, 23> kNames = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template",
};

}  // namespace

Result<std::string> resolveBaseDirectory(std::uint16_t number, const std::string& identifier,
                                         const SystemDirectories& system) {
  // This check must come before the lookup in `kNames`, where 0 would index outside the array.
  if (number < 1 || number > kNames.size()) return fail("unknown directory " + std::to_string(number));
  const auto directory = static_cast<BaseDirectory>(number);
  auto under = [&](BaseDirectory base, std::string_view rest) -> std::optional<std::string> {
    auto root = system(base);
    // Joining without a root would produce a relative path beginning with the identifier.
    if (!root) return std::nullopt;
    return join({*root, identifier, std::string(rest)});
  };
  std::optional<std::string> found;
  switch (directory) {
    case BaseDirectory::AppConfig:
      found = under(BaseDirectory::Config, "");
      break;
    case BaseDirectory::AppData:
      found = under(BaseDirectory::Data, "");
      break;
    case BaseDirectory::AppLocalData:
      found = under(BaseDirectory::LocalData, "");
      break;
    case BaseDirectory::AppCache:
      found = under(BaseDirectory::Cache, "");
      break;
    case BaseDirectory::AppLog:
      found = under(BaseDirectory::Data, "logs");
      break;
    default:
      found = system(directory);
      break;
  }
  // The message names the directory asked for, not the root that was missing: AppLog without a
  // data directory reports "AppLog".
  if (!found) return fail("the " + std::string(kNames[number - 1]) + " directory is not available");
  return *found;
}

}  // namespace halvex::path
