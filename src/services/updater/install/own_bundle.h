// The bundle a root program may change: the one it was started from, and only when nobody but root could
// have put anything in its way.
//
// A program that runs as root for an unprivileged caller takes no path from that caller. Its own
// executable says where it is; every folder from "/" down to the bundle is opened once, one component at a
// time, without following symbolic links, and must belong to root with no write permission for its group or
// others: then no other user can rename, replace or link anything on the way, and every later step goes
// through the descriptors opened here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace halvex::updater {

struct OwnBundle {
  std::filesystem::path path;  // the bundle, for messages only
  std::string name;            // its name inside `parent`
  base::UniqueFd parent;
  base::UniqueFd bundle;
};

// The file `executable` (absolute, without symbolic links or "." and ".." components) names, identified by
// device and inode so that the folder opened can be checked to hold that very file.
struct ExecutableIdentity {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

// This process's executable, as the kernel knows it (/proc/self/exe).
Result<ExecutableIdentity> runningExecutable();

// Opens the folder that holds `executable` and the folder above it. Refused, with the reason, when a
// folder on the way is not root's or is writable by group or others, when the folder no longer holds the
// executable, when it is no bundle (../bundle_path.h) or is one an install must never replace.
Result<OwnBundle> openOwnBundle(const ExecutableIdentity& executable);

// How each folder on the way is seen: fstat(2) of its descriptor. The same walk with another view of the
// folders' owners and modes lets tests without root reach every refusal of the walk.
using FolderStatus = std::function<int(int fd, struct stat& info)>;
Result<OwnBundle> openOwnBundle(const ExecutableIdentity& executable, const FolderStatus& folderStatus);

}  // namespace halvex::updater
