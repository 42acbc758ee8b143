#include "services/dialog/file_access_scope.h"

#include <algorithm>

namespace halvex::dialog {

namespace {

// Lexically normal and without a trailing separator, so that "/a/b/" and "/a/./b" compare as "/a/b".
std::filesystem::path normalised(const std::filesystem::path& path) {
  std::filesystem::path out = path.lexically_normal();
  if (out.has_relative_path() && !out.has_filename()) out = out.parent_path();
  return out;
}

// Whether `inner` is `outer` or lies below it, comparing whole components ("/ab" is not below "/a").
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace

Result<void> FileAccessScope::grant(const std::filesystem::path& path, Reach reach) {
  if (!path.is_absolute()) return fail("cannot grant access to the relative path `" + path.string() + "`");
  std::lock_guard lock(mutex_);
  entries_.push_back({normalised(path), reach});
  return {};
}

bool FileAccessScope::allows(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return false;
  const std::filesystem::path wanted = normalised(path);
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    if (wanted == entry.path) return true;
    switch (entry.reach) {
      case Reach::File:
        return false;
      case Reach::FolderContent:
        return wanted.parent_path() == entry.path;
      case Reach::FolderSubtree:
        return within(wanted, entry.path);
    }
    return false;
  });
}

}  // namespace halvex::dialog
