// The user's directories as GLib reads them from the XDG settings of this session.
#include <glib.h>

#include <filesystem>
#include <string>

#include "services/path/base_directory.h"

namespace halvex::path {
namespace {

// GLib answers null for a directory that the user's settings do not define, and this becomes
// nullopt. The string belongs to GLib and must not be freed here, so the caller gets a copy.
std::optional<std::string> special(GUserDirectory directory) {
  const char* found = g_get_user_special_dir(directory);
  if (found == nullptr) return std::nullopt;
  return std::string(found);
}

std::optional<std::string> environment(const char* name) {
  const char* value = g_getenv(name);
  // Checking the first character rejects an empty value as well as a relative one. The XDG
  // specification tells programs to ignore relative paths in these variables.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

// The returned function captures nothing, so it can be copied freely and asks GLib again at each
// call.
SystemDirectories xdgDirectories() {
  return [](BaseDirectory directory) -> std::optional<std::string> {
    switch (directory) {
      case BaseDirectory::Audio:
        return special(G_USER_DIRECTORY_MUSIC);
      case BaseDirectory::Cache:
        // Unlike the lookups through special(), GLib's cache, config, data, temp and home calls
        // fall back to a default instead of null, so a string can be built from them directly.
        return std::string(g_get_user_cache_dir());
      case BaseDirectory::Config:
        return std::string(g_get_user_config_dir());
      case BaseDirectory::Data:
      case BaseDirectory::LocalData:
        return std::string(g_get_user_data_dir());
      case BaseDirectory::Document:
        return special(G_USER_DIRECTORY_DOCUMENTS);
      case BaseDirectory::Download:
        return special(G_USER_DIRECTORY_DOWNLOAD);
      case BaseDirectory::Picture:
        return special(G_USER_DIRECTORY_PICTURES);
      case BaseDirectory::Public:
        return special(G_USER_DIRECTORY_PUBLIC_SHARE);
      case BaseDirectory::Video:
        return special(G_USER_DIRECTORY_VIDEOS);
      case BaseDirectory::Resource: {
        // The application's files sit beside its executable (the bundle).
        std::error_code error;
        // Passing `error` keeps a failed read from throwing. A link to /opt/x/bin/app gives
        // /opt/x/bin.
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::nullopt;
        return executable.parent_path().string();
      }
      case BaseDirectory::Temp:
        return std::string(g_get_tmp_dir());
      case BaseDirectory::Desktop:
        return special(G_USER_DIRECTORY_DESKTOP);
      case BaseDirectory::Executable:
        // GLib has no call for this directory, so the variable is read here, with .local/bin under
        // the home directory as the default.
        if (auto bin = environment("XDG_BIN_HOME")) return bin;
        return std::string(g_get_home_dir()) + "/.local/bin";
      case BaseDirectory::Font:
        return std::string(g_get_user_data_dir()) + "/fonts";
      case BaseDirectory::Home:
        return std::string(g_get_home_dir());
      case BaseDirectory::Runtime:
        // GLib falls back to the cache directory; a session without a runtime directory has none.
        return environment("XDG_RUNTIME_DIR");
      case BaseDirectory::Template:
        return special(G_USER_DIRECTORY_TEMPLATES);
      // These depend on the application identifier, which is not an input here;
      // resolveBaseDirectory derives them from the user's directories.
      case BaseDirectory::AppConfig:
      case BaseDirectory::AppData:
      case BaseDirectory::AppLocalData:
      case BaseDirectory::AppCache:
      case BaseDirectory::AppLog:
        return std::nullopt;
    }
    return std::nullopt;
  };
}

}  // namespace halvex::path
