// Writes or refreshes the user's menu entry and icons of the running bundle (user_entry.h has the rules).
// File work only: call it from a worker thread, never the main thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace halvex::app::menu_entry {

// For the program at `executable` with the application identifier `id`, into the data home `dataHome`.
// Succeeds without writing anything when the program is not in a bundle (a build tree), when the bundle was
// installed by the package, when the user's entry is the user's own, and when everything is up to date.
Result<void> refreshUserMenuEntry(const std::filesystem::path& executable, std::string_view id,
                                  const std::filesystem::path& dataHome);

}  // namespace halvex::app::menu_entry
