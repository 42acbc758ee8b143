// Extracting a release archive (gzip-compressed tar) from memory into a directory, refusing anything that
// could write outside it.
//
// Called on a worker thread; blocks for the whole extraction. The archive is read as a stream: only the
// compressed bytes are held whole.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/result.h"

namespace halvex::updater {

struct FileOwner {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The most one extraction may write. An archive is small because it is compressed, not because what it
// holds is: a few megabytes of zeros unpack to gigabytes.
struct ExtractBudget {
  // Bytes of file content (a file's length, holes included).
  std::uint64_t bytes = std::uint64_t{2} << 30;
  // Entries of any kind.
  std::uint64_t entries = 100000;
};

struct ExtractOptions {
  // Owner of everything written, the root directory included; none: whoever runs the extraction. The
  // privileged install gives the new bundle the owner of the old one.
  std::optional<FileOwner> owner;
  // Permission bits cleared on every entry, the root directory included. The privileged install clears the
  // group's and others' write bits: a root-owned tree that another user may write is that user's.
  mode_t clearedModeBits = 0;
  ExtractBudget budget;
  // Called after each entry has been written. Tests stop the process here to leave a half-written tree.
  std::function<void()> afterEntry;
  // Makes a written file or a finished directory durable: returns 0 or the errno. Null: fsync(2). Tests
  // record what was synced, and when.
  std::function<int(int fd)> sync;
};

// Extracts `archive` into the empty directory open at `rootFd`: the archive's top-level directory becomes
// `rootFd` itself and every other entry lands at its path without that first component.
//
// Regular files, directories, symbolic links and hard links only; an absolute path, a ".." component, a link
// that leaves the tree, a hard link to anything but a regular file, a device file, a FIFO or a socket, or
// entries under two different top-level directories fail the extraction. Nothing is ever created or written
// through a symbolic link. Permission bits are kept but for `clearedModeBits`, set-user-ID, set-group-ID and
// sticky bits dropped. An archive that holds more than the budget, or more file content than the file system
// has free for unprivileged users when the extraction starts, fails it when the entry that goes over
// arrives, before it is written.
// On failure the directory holds whatever was written so far: the caller removes it.
Result<void> extractBundleArchive(std::span<const std::uint8_t> archive, int rootFd,
                                  const ExtractOptions& options = {});

}  // namespace halvex::updater
