#include "services/updater/install/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "services/updater/install/archive_paths.h"

namespace halvex::updater {
namespace {

// Drops the set-user-ID, set-group-ID and sticky bits: an entry with mode 04755 is written as
// 0755.
constexpr mode_t kPermissionBits = 0777;
// Directories stay private and writable while the tree is written; their own modes are applied at the end.
constexpr mode_t kDirectoryWhileWriting = 0700;
// A directory that has no entry of its own in the archive.
constexpr mode_t kImplicitDirectoryMode = 0755;

// Owns a libarchive reader.
using ArchiveReader = std::unique_ptr<archive, decltype(&archive_read_free)>;

Error refuse(std::string_view entryPath, std::string_view reason) {
  return fail("the update archive entry `" + std::string(entryPath) + "` " + std::string(reason));
}

// libarchive may have no text for an error, and the null pointer must not reach the message.
Error readError(archive* reader) {
  const char* text = archive_error_string(reader);
  return fail(text != nullptr ? text : "the update archive could not be read");
}

// The first `count` components with slashes between them: {a, b, c} with 2 gives "a/b", and 0
// gives an empty string. finishDirectories splits these strings again, so a component must not
// contain a slash itself.
std::string joined(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '/';
    path += components[i];
  }
  return path;
}

// False as well when the name cannot be examined; the caller then reports a system error instead
// of a link.
bool isSymlinkAt(int directoryFd, const std::string& name) {
  struct stat info {};
  return fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Writes the extracted tree below one root directory, keeping open the directories along the path of the
// entry written last: archives list a directory's entries together, so most entries reuse them.
class TreeWriter {
 public:
  TreeWriter(int rootFd, std::optional<FileOwner> owner, std::function<int(int)> sync)
      : rootFd_(rootFd), owner_(owner), sync_(std::move(sync)) {}

  // The directory that holds `components[count - 1]`'s children, i.e. the directory at the first `count`
  // components (the root for 0), created when missing. `entryPath` names the entry in errors.
  Result<int> directory(const std::vector<std::string>& components, std::size_t count,
                        std::string_view entryPath) {
    std::size_t shared = 0;
    while (shared < count && shared < names_.size() && names_[shared] == components[shared]) ++shared;
    names_.resize(shared);
    fds_.resize(shared);
    for (std::size_t i = shared; i < count; ++i) {
      int parent = i == 0 ? rootFd_ : fds_[i - 1].get();
      const std::string& name = components[i];
      base::UniqueFd fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid() && errno == ENOENT) {
        if (mkdirat(parent, name.c_str(), kDirectoryWhileWriting) != 0) return base::osError(errno);
        TRY(applyOwner(parent, name));
        finalModes_.emplace(joined(components, i + 1), kImplicitDirectoryMode);
        fd.reset(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      if (!fd.valid()) {
        if ((errno == ELOOP || errno == ENOTDIR) && isSymlinkAt(parent, name))
          return refuse(entryPath, "would be written through a symbolic link");
        return base::osError(errno);
      }
      names_.push_back(name);
      fds_.push_back(std::move(fd));
    }
    return count == 0 ? rootFd_ : fds_[count - 1].get();
  }

  // Makes room for a new non-directory entry `name`: an earlier entry of the same path is replaced, as tar
  // does, unless it is a directory.
  Result<void> clearPlace(int parent, const std::string& name, std::string_view entryPath) {
    if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    if (errno == EISDIR || errno == EPERM) return refuse(entryPath, "would replace a directory");
    return base::osError(errno);
  }

  Result<void> applyOwner(int parent, const std::string& name) {
    if (!owner_) return {};
    if (fchownat(parent, name.c_str(), owner_->uid, owner_->gid, AT_SYMLINK_NOFOLLOW) != 0)
      return base::osError(errno);
    return {};
  }

  // Only records the mode; finishDirectories applies it. If a directory is listed twice, the later
  // entry wins. Empty components mean the root, which has no name to look up and so has its own
  // field.
  void setDirectoryMode(const std::vector<std::string>& components, mode_t mode) {
    if (components.empty()) {
      rootMode_ = mode;
    } else {
      finalModes_[joined(components, components.size())] = mode;
    }
  }

  // Gives every directory its final mode and syncs it, deepest first so that a read-only directory is only
  // closed once nothing below it needs changing.
  Result<void> finishDirectories() {
    names_.clear();
    fds_.clear();
    std::vector<std::pair<std::vector<std::string>, mode_t>> directories;
    for (const auto& [path, mode] : finalModes_) {
      std::vector<std::string> components;
      std::size_t start = 0;
      while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        components.push_back(path.substr(start, slash - start));
        start = slash + 1;
      }
      directories.emplace_back(std::move(components), mode);
    }
    std::stable_sort(directories.begin(), directories.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [components, mode] : directories) {
      auto parent = TRY(directory(components, components.size() - 1, components.back()));
      base::UniqueFd fd(
          openat(parent, components.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid() || fchmod(fd.get(), mode) != 0) return base::osError(errno);
      if (int synced = base::syncWith(sync_, fd.get()); synced != 0) return base::osError(synced);
    }
    names_.clear();
    fds_.clear();
    if (owner_ && fchown(rootFd_, owner_->uid, owner_->gid) != 0) return base::osError(errno);
    if (fchmod(rootFd_, rootMode_) != 0) return base::osError(errno);
    if (int synced = base::syncWith(sync_, rootFd_); synced != 0) return base::osError(synced);
    return {};
  }

 private:
  int rootFd_;
  std::optional<FileOwner> owner_;
  std::function<int(int)> sync_;
  std::vector<std::string> names_;
  std::vector<base::UniqueFd> fds_;
  std::map<std::string, mode_t> finalModes_;
  mode_t rootMode_ = kImplicitDirectoryMode;
};

Result<void> writeAll(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = pwrite(fd, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::osError(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return {};
}

// What the extraction may still write: the budget, and the space the file system had free at the start.
class Allowance {
 public:
  Allowance(const ExtractBudget& budget, std::uint64_t freeBytes) : budget_(budget), free_(freeBytes) {}

  Result<void> addEntry(std::string_view path) {
    if (++entries_ > budget_.entries)
      return refuse(
          path, "is one more than the " + std::to_string(budget_.entries) + " entries an update may hold");
    return {};
  }

  // Whether the content written so far and `fileBytes` more, the length of the file being written, fit.
  Result<void> checkBytes(std::string_view path, std::uint64_t fileBytes) const {
    const std::uint64_t total = bytes_ + fileBytes;
    if (total > budget_.bytes)
      return refuse(path, "takes the release past the " + std::to_string(budget_.bytes) +
                              " bytes an update may unpack to");
    if (total > free_)
      return refuse(path, "takes the release past the " + std::to_string(free_) + " bytes free on its disk");
    return {};
  }
  void addBytes(std::uint64_t fileBytes) { bytes_ += fileBytes; }

 private:
  ExtractBudget budget_;
  std::uint64_t free_;
  std::uint64_t entries_ = 0;
  std::uint64_t bytes_ = 0;
};

class Extraction {
 public:
  Extraction(archive* reader, int rootFd, const ExtractOptions& options, std::uint64_t freeBytes)
      : reader_(reader),
        options_(options),
        tree_(rootFd, options.owner, options.sync),
        allowance_(options.budget, freeBytes),
        rootFd_(rootFd) {}

  Result<void> run() {
    bool any = false;
    for (;;) {
      archive_entry* entry = nullptr;
      int status = archive_read_next_header(reader_, &entry);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN) return readError(reader_);
      any = true;
      TRY(writeEntry(entry));
      if (options_.afterEntry) options_.afterEntry();
    }
    if (!any) return fail("the update archive is empty");
    return tree_.finishDirectories();
  }

 private:
  // Falls back to the name as stored when it has no UTF-8 form; the result may still be null.
  static const char* pathOf(archive_entry* entry) {
    const char* path = archive_entry_pathname_utf8(entry);
    return path != nullptr ? path : archive_entry_pathname(entry);
  }

  // The place inside the bundle of an archive path, checked against the first entry's top directory.
  Result<std::vector<std::string>> placeOf(const std::string& path) {
    // The first path fixes the top directory: if it starts with `a`, a later `b/c` is refused. The
    // top name is left out of the components, so the caller's root directory takes its place on
    // disk. Empty components therefore mean the bundle directory itself.
    auto split = splitEntryPath(path);
    if (!split) return refuse(path, split.error().message);
    if (!top_) {
      top_ = split->top;
    } else if (*top_ != split->top) {
      return refuse(path, "lies outside the bundle directory `" + *top_ + "`");
    }
    return std::move(split->components);
  }

  Result<void> writeEntry(archive_entry* entry) {
    const char* rawPath = pathOf(entry);
    const std::string path = rawPath != nullptr ? rawPath : "";
    TRY(allowance_.addEntry(path));
    auto place = TRY(placeOf(path));
    const std::vector<std::string>& components = place;

    const char* hardlink = archive_entry_hardlink_utf8(entry);
    if (hardlink == nullptr) hardlink = archive_entry_hardlink(entry);
    if (hardlink != nullptr) return writeHardLink(path, components, hardlink);

    const mode_t mode = archive_entry_perm(entry) & kPermissionBits & ~options_.clearedModeBits;
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        return writeDirectory(path, components, mode);
      case AE_IFREG:
        if (components.empty()) return refuse(path, "is a file in place of the bundle directory");
        return writeFile(entry, path, components, mode);
      case AE_IFLNK: {
        if (components.empty()) return refuse(path, "is a link in place of the bundle directory");
        const char* target = archive_entry_symlink_utf8(entry);
        if (target == nullptr) target = archive_entry_symlink(entry);
        return writeSymlink(path, components, target != nullptr ? target : "");
      }
      default:
        return refuse(path, "is a device file, FIFO or socket");
    }
  }

  Result<void> writeDirectory(const std::string& path, const std::vector<std::string>& components,
                              mode_t mode) {
    if (!components.empty()) {
      auto parent = TRY(tree_.directory(components, components.size() - 1, path));
      const std::string& name = components.back();
      if (mkdirat(parent, name.c_str(), kDirectoryWhileWriting) == 0) {
        TRY(tree_.applyOwner(parent, name));
      } else if (errno == EEXIST) {
        struct stat info {};
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return base::osError(errno);
        if (!S_ISDIR(info.st_mode)) {
          TRY(tree_.clearPlace(parent, name, path));
          if (mkdirat(parent, name.c_str(), kDirectoryWhileWriting) != 0) return base::osError(errno);
          TRY(tree_.applyOwner(parent, name));
        }
      } else {
        return base::osError(errno);
      }
    }
    tree_.setDirectoryMode(components, mode);
    return {};
  }

  Result<void> writeFile(archive_entry* entry, const std::string& path,
                         const std::vector<std::string>& components, mode_t mode) {
    // Tar states each file's length up front: a file that would go over is refused before it is created.
    const std::uint64_t declared =
        archive_entry_size_is_set(entry)
            ? static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0))
            : 0;
    TRY(allowance_.checkBytes(path, declared));
    auto parent = TRY(tree_.directory(components, components.size() - 1, path));
    const std::string& name = components.back();
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    base::UniqueFd fd(openat(parent, name.c_str(), kCreate, 0600));
    if (!fd.valid() && errno == EEXIST) {
      TRY(tree_.clearPlace(parent, name, path));
      fd.reset(openat(parent, name.c_str(), kCreate, 0600));
    }
    if (!fd.valid()) return base::osError(errno);

    std::int64_t end = 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      int status = archive_read_data_block(reader_, &block, &size, &offset);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN) return readError(reader_);
      end = std::max<std::int64_t>(end, offset + static_cast<std::int64_t>(size));
      // Checked again on what arrives, whatever the header said.
      TRY(allowance_.checkBytes(path, static_cast<std::uint64_t>(end)));
      TRY(writeAll(fd.get(), block, size, offset));
    }
    allowance_.addBytes(std::max(declared, static_cast<std::uint64_t>(end)));
    // A sparse file can end in a hole that no data block covers.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > end &&
        ftruncate(fd.get(), archive_entry_size(entry)) != 0) {
      return base::osError(errno);
    }
    // Ownership first: changing the owner would clear set-ID bits, and the mode is then exactly the
    // archive's permission bits, whatever the process's umask.
    if (options_.owner && fchown(fd.get(), options_.owner->uid, options_.owner->gid) != 0)
      return base::osError(errno);
    if (fchmod(fd.get(), mode) != 0) return base::osError(errno);
    if (int synced = base::syncWith(options_.sync, fd.get()); synced != 0) return base::osError(synced);
    if (int closed = fd.close(); closed != 0) return base::osError(closed);
    return {};
  }

  Result<void> writeSymlink(const std::string& path, const std::vector<std::string>& components,
                            const std::string& target) {
    if (!symlinkStaysInside(components.size() - 1, target)) return refuse(path, "links outside the bundle");
    auto parent = TRY(tree_.directory(components, components.size() - 1, path));
    const std::string& name = components.back();
    if (symlinkat(target.c_str(), parent, name.c_str()) != 0) {
      if (errno != EEXIST) return base::osError(errno);
      TRY(tree_.clearPlace(parent, name, path));
      if (symlinkat(target.c_str(), parent, name.c_str()) != 0) return base::osError(errno);
    }
    return tree_.applyOwner(parent, name);
  }

  Result<void> writeHardLink(const std::string& path, const std::vector<std::string>& components,
                             const std::string& targetPath) {
    auto target = placeOf(targetPath);
    if (!target) return refuse(path, "links outside the bundle");
    if (components.empty() || target->empty()) return refuse(path, "links to a directory");
    // Opened on their own: the writer's directories follow the new entry's path.
    base::UniqueFd targetParent(dup(rootFd()));
    for (std::size_t i = 0; i + 1 < target->size(); ++i) {
      targetParent.reset(
          openat(targetParent.get(), (*target)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!targetParent.valid()) return refuse(path, "links to a file that is not in the bundle");
    }
    const std::string& targetName = target->back();
    struct stat info {};
    // A second name for a symbolic link would carry the link's target to another depth, where it may
    // point elsewhere; only regular files may have several names.
    if (fstatat(targetParent.get(), targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      return refuse(path, "links to something that is not a file of the bundle");
    }
    auto parent = TRY(tree_.directory(components, components.size() - 1, path));
    const std::string& name = components.back();
    if (linkat(targetParent.get(), targetName.c_str(), parent, name.c_str(), 0) != 0) {
      if (errno != EEXIST) return base::osError(errno);
      TRY(tree_.clearPlace(parent, name, path));
      if (linkat(targetParent.get(), targetName.c_str(), parent, name.c_str(), 0) != 0)
        return base::osError(errno);
    }
    return {};
  }

  int rootFd() const { return rootFd_; }

  archive* reader_;
  const ExtractOptions& options_;
  TreeWriter tree_;
  Allowance allowance_;
  std::optional<std::string> top_;
  int rootFd_ = -1;
};

}  // namespace

Result<void> extractBundleArchive(std::span<const std::uint8_t> archive, int rootFd,
                                  const ExtractOptions& options) {
  ArchiveReader reader(archive_read_new(), archive_read_free);
  if (!reader) return fail("the update archive could not be read");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), archive.data(), archive.size()) != ARCHIVE_OK)
    return readError(reader.get());
  // The space left to unprivileged users: the blocks the file system keeps for root are the system's, not an
  // update's, also when root installs it.
  struct statvfs disk {};
  if (fstatvfs(rootFd, &disk) != 0) return base::osError(errno);
  const std::uint64_t freeBytes = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  Extraction extraction(reader.get(), rootFd, options, freeBytes);
  return extraction.run();
}

}  // namespace halvex::updater
