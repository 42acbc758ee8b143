/*
 * Swaps the bundles through a RenameOps, trying the atomic exchange first and falling back to two
 * renames only when exchanging is unsupported. Both system calls report their errno as a return
 * value, and the choice of the next step rests on it.
 */
#include "services/updater/install/bundle_swap.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace halvex::updater {
namespace {

class SystemRenameOps final : public RenameOps {
 public:
  int exchange(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    return renameat2(fromDirFd, from, toDirFd, to, RENAME_EXCHANGE) == 0 ? 0 : errno;
  }
  int rename(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    return renameat(fromDirFd, from, toDirFd, to) == 0 ? 0 : errno;
  }
};

// The exchange flag itself is refused (a file system or kernel without it), as opposed to the move.
bool exchangeUnsupported(int errnum) {
  return errnum == EINVAL || errnum == ENOSYS || errnum == EOPNOTSUPP;
}

}  // namespace

RenameOps& systemRenameOps() {
  static SystemRenameOps ops;
  return ops;
}

std::optional<SwapFailure> swapBundle(const SwapPlaces& places, RenameOps& ops) {
  const DirEntry& bundle = places.bundle;
  const DirEntry& staged = places.staged;
  const DirEntry& backup = places.backup;

  int exchanged = ops.exchange(staged.dirFd, staged.name.c_str(), bundle.dirFd, bundle.name.c_str());
  if (exchanged == 0) return std::nullopt;
  // Any other errno, such as EACCES, concerns the move itself, so the fallback is not tried and
  // nothing has moved.
  if (!exchangeUnsupported(exchanged)) return SwapFailure{exchanged, false};

  int aside = ops.rename(bundle.dirFd, bundle.name.c_str(), backup.dirFd, backup.name.c_str());
  if (aside != 0) return SwapFailure{aside, false};
  // The bundle path is empty from the rename above until this one succeeds.
  int moved = ops.rename(staged.dirFd, staged.name.c_str(), bundle.dirFd, bundle.name.c_str());
  if (moved == 0) return std::nullopt;
  int restored = ops.rename(backup.dirFd, backup.name.c_str(), bundle.dirFd, bundle.name.c_str());
  // The errno is that of the failed second rename; a failed restore shows only in the flag.
  return SwapFailure{moved, restored != 0};
}

}  // namespace halvex::updater
