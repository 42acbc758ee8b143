// The application's file-access scope: the files and folders the user has handed to the application
// through a file dialog. A chosen file is granted by itself; a chosen folder with its direct content, or
// with its whole subtree when the caller asked for it.
//
// Thread-safe: grants and checks may come from any thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "base/result.h"

namespace halvex::dialog {

class FileAccessScope {
 public:
  enum class Reach { File, FolderContent, FolderSubtree };

  // Fails for a path that is not absolute: only what a dialog returned, which is always absolute, is
  // granted. The path is normalised first, so "/a/b/../c" grants "/a/c".
  Result<void> grant(const std::filesystem::path& path, Reach reach);

  // Whether `path` (normalised the same way) lies within a grant: a granted file itself; a granted
  // folder and, for its direct content, the entries directly in it; for a subtree, everything below.
  bool allows(const std::filesystem::path& path) const;

 private:
  struct Entry {
    std::filesystem::path path;
    Reach reach;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace halvex::dialog
