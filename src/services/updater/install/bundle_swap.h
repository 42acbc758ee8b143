// Putting the new bundle in place of the old one.
//
// The preferred move is one renameat2(RENAME_EXCHANGE): the new bundle takes the bundle path and the old one
// takes the new one's place in the same step, so the bundle path is never missing, even if the process
// dies. Where the file system cannot exchange, two renames: the old bundle into the backup directory, the
// new one into its place, and the old one back if the second rename fails.
#pragma once

#include <optional>
#include <string>

namespace halvex::updater {

// The two system calls the swap makes, so that tests can fail any one of them with a chosen errno.
// Each returns 0 or the errno of the failure.
class RenameOps {
 public:
  virtual ~RenameOps() = default;
  virtual int exchange(int fromDirFd, const char* from, int toDirFd, const char* to) = 0;
  virtual int rename(int fromDirFd, const char* from, int toDirFd, const char* to) = 0;
};

// renameat2 with RENAME_EXCHANGE, and renameat.
RenameOps& systemRenameOps();

// A name inside an open directory.
struct DirEntry {
  int dirFd = -1;
  std::string name;
};

struct SwapPlaces {
  DirEntry bundle;  // the installed bundle
  DirEntry staged;  // the new bundle, extracted
  DirEntry backup;  // where the old bundle waits during a two-rename swap (must not exist yet)
};

struct SwapFailure {
  int errnum = 0;  // why the move that failed failed
  // True only when the two-rename swap failed and moving the old bundle back failed too: it is then at
  // `backup`, the bundle path is empty, and the backup must not be removed.
  bool oldBundleAtBackup = false;
};

// On success the new bundle is at `bundle` and the old one at `staged` (exchange) or `backup` (renames).
// On failure nothing has moved, unless the failure says otherwise.
std::optional<SwapFailure> swapBundle(const SwapPlaces& places, RenameOps& ops = systemRenameOps());

}  // namespace halvex::updater
