// The base directories of path scope entries, as GLib reads them from the XDG settings of this session.
#include <glib.h>

#include <string>

#include "services/opener/desktop_launcher.h"

namespace halvex::opener {
namespace {

// GLib answers null for a directory the session does not define; that becomes nullopt, since a
// std::string must not be built from null. The text stays GLib's, so the caller gets a copy.
std::optional<std::string> userDirectory(GUserDirectory directory) {
  const char* path = g_get_user_special_dir(directory);
  if (path == nullptr) return std::nullopt;
  return std::string(path);
}

}  // namespace

// The returned function captures nothing, so it can be copied and kept freely, and it asks GLib
// only when called. Names match exactly, case included: "HOME" gives a path, while "home" falls
// through to nullopt.
BaseDirectories desktopBaseDirectories() {
  return [](std::string_view name) -> std::optional<std::string> {
    // For the names from HOME to TEMP GLib supplies a fallback, so these need no null check,
    // unlike the user directories below.
    if (name == "HOME") return std::string(g_get_home_dir());
    if (name == "CONFIG") return std::string(g_get_user_config_dir());
    if (name == "DATA") return std::string(g_get_user_data_dir());
    if (name == "CACHE") return std::string(g_get_user_cache_dir());
    if (name == "RUNTIME") return std::string(g_get_user_runtime_dir());
    if (name == "TEMP") return std::string(g_get_tmp_dir());
    if (name == "DESKTOP") return userDirectory(G_USER_DIRECTORY_DESKTOP);
    if (name == "DOCUMENT") return userDirectory(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "DOWNLOAD") return userDirectory(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "AUDIO") return userDirectory(G_USER_DIRECTORY_MUSIC);
    if (name == "PICTURE") return userDirectory(G_USER_DIRECTORY_PICTURES);
    if (name == "PUBLIC") return userDirectory(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "TEMPLATE") return userDirectory(G_USER_DIRECTORY_TEMPLATES);
    if (name == "VIDEO") return userDirectory(G_USER_DIRECTORY_VIDEOS);
    return std::nullopt;
  };
}

}  // namespace halvex::opener
