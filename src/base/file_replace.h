// Replacing a file in one step: the new content is written to a file beside it, synced, and renamed over
// it, and then the folder is synced, so that a reader sees the old file or the new one and never half of
// one, and a power cut after success cannot bring the old one back.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::base {

struct ReplaceOptions {
  // The new file's permission bits, exactly (the umask does not apply).
  mode_t mode = 0644;
  // Makes a file or a folder durable: 0 or the errno. Null: fsync(2). Tests record what was synced, and
  // when.
  std::function<int(int fd)> sync;
};

// Puts the new content into the descriptor it is given (open for writing, empty); the descriptor stays the
// caller's of replaceFileAt, which syncs and closes it.
using ContentWriter = std::function<Result<void>(int fd)>;

// Replaces the entry `name` of the folder open at `folderFd` with a regular file holding what `write`
// wrote. Only that descriptor is used: no path is resolved, and no link is followed (a link at `name` is
// replaced, not written through). A failure before the rename leaves `name` as it was and nothing beside
// it; a failing sync of the folder is reported after the rename, with the new file in place but perhaps not
// yet safe from a power cut.
// Errors: `write`'s own, or "cannot write `SHOWN`: <the system's reason>"; `shown` only names the file.
Result<void> replaceFileAt(int folderFd, const std::string& name, const std::filesystem::path& shown,
                           const ContentWriter& write, const ReplaceOptions& options = {});

// The same at a path, its folder opened once; and the content given as bytes.
Result<void> replaceFile(const std::filesystem::path& path, const ContentWriter& write,
                         const ReplaceOptions& options = {});
Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options = {});

// Makes the file or folder open at `fd` durable with `sync`, or with fsync(2) when `sync` is empty: 0 or
// the errno.
int syncWith(const std::function<int(int fd)>& sync, int fd);

// Writes all of `bytes` to `fd`, through short writes and interruptions: 0 or the errno.
int writeAll(int fd, std::string_view bytes);

}  // namespace halvex::base
