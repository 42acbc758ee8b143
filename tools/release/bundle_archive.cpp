/*
 * Packs a directory tree into a gzip-compressed tar in three stages: check the options, list the
 * tree, write the entries. listBundle refuses what cannot be shipped and sorts the rest, so such a
 * refusal comes before base::replaceFile is called. writeArchive then runs on the descriptor
 * replaceFile hands it, adding the top-level folder first and the listed entries after it.
 * ArchiveWriter wraps libarchive and has to be used in the order open, add, close. Fixed owners, a
 * time from the options and reduced modes, together with the sorting, make the bytes repeatable.
 */
#include "release/bundle_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "base/file_replace.h"
#include "base/try.h"
#include "release/file_io.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;
using EntryPtr = std::unique_ptr<archive_entry, EntryDeleter>;

// What listBundle learned about one path, kept until writeArchive packs it. `type` has no default,
// so whoever makes an entry has to set it.
struct BundleEntry {
  std::string relative;  // generic form, "/"-separated
  fs::file_type type;
  bool executable = false;
  std::uintmax_t size = 0;
  std::string linkTarget;
};

// A link target stays inside the bundle when, resolved lexically from the link's own folder, it never
// climbs above the bundle root.
bool staysInside(const fs::path& linkRelative, const fs::path& target) {
  if (target.is_absolute()) return false;
  // The walk starts as deep as the folder holding the link. For `icons/exe` that is 1: `../halvex`
  // goes 1, 0, 1 and stays inside, while `../../etc/passwd` goes 1, 0, -1 and is refused at the
  // second `..`.
  int depth = 0;
  for (const auto& part : linkRelative.parent_path()) {
    if (part != ".") ++depth;
  }
  for (const auto& part : target) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

Result<std::vector<BundleEntry>> listBundle(const fs::path& bundle) {
  std::vector<BundleEntry> entries;
  std::error_code error;
  // With these options links to directories are not followed, so a linked folder is listed as one
  // link, without its contents.
  fs::recursive_directory_iterator it(bundle, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    BundleEntry entry;
    entry.relative = path.lexically_relative(bundle).generic_string();
    entry.type = status.type();
    switch (status.type()) {
      case fs::file_type::directory:
        break;
      case fs::file_type::regular:
        entry.executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        entry.size = it->file_size(error);
        if (error) return fail("cannot read `" + path.string() + "`: " + error.message());
        break;
      case fs::file_type::symlink:
        entry.linkTarget = fs::read_symlink(path, error).string();
        if (error) return fail("cannot read `" + path.string() + "`: " + error.message());
        if (!staysInside(entry.relative, entry.linkTarget))
          return fail("`" + path.string() + "` links to `" + entry.linkTarget +
                      "`, outside the bundle: the installed copy would not find it");
        break;
      default:
        return fail("`" + path.string() +
                    "` is neither a file, a folder nor a link, so it cannot be shipped");
    }
    entries.push_back(std::move(entry));
  }
  // A failed open, step or status call ends up here; a walk cut short must not pass for a complete
  // listing.
  if (error) return fail("cannot read `" + bundle.string() + "`: " + error.message());
  // The order of a directory walk is unspecified. A folder's path is a prefix of its children's,
  // so it sorts before them, though siblings may come between: `a`, `a-b`, `a/x`.
  std::sort(entries.begin(), entries.end(),
            [](const BundleEntry& a, const BundleEntry& b) { return a.relative < b.relative; });
  return entries;
}

class ArchiveWriter {
 public:
  ArchiveWriter(const fs::path& output, std::int64_t modificationTime)
      : output_(output), modificationTime_(modificationTime), archive_(archive_write_new()) {}

  // Writes into `fd`, which stays the caller's.
  Result<void> open(int fd) {
    // pax_restricted writes plain ustar headers and adds extended ones only for long names. The gzip
    // header's time would differ between two runs, so it is left out.
    if (archive_write_set_format_pax_restricted(archive_.get()) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(archive_.get()) != ARCHIVE_OK ||
        archive_write_set_filter_option(archive_.get(), "gzip", "timestamp", nullptr) != ARCHIVE_OK ||
        archive_write_set_filter_option(archive_.get(), "gzip", "compression-level", "9") != ARCHIVE_OK ||
        archive_write_open_fd(archive_.get(), fd) != ARCHIVE_OK)
      return failure();
    return {};
  }

  // Writes one header and, for a regular file, the bytes of `source`; for other types `source` is
  // not read.
  Result<void> add(const std::string& name, const BundleEntry& entry, const fs::path& source) {
    EntryPtr header(archive_entry_new());
    archive_entry_set_pathname(header.get(), name.c_str());
    archive_entry_set_uid(header.get(), 0);
    archive_entry_set_gid(header.get(), 0);
    archive_entry_set_uname(header.get(), "root");
    archive_entry_set_gname(header.get(), "root");
    archive_entry_set_mtime(header.get(), modificationTime_, 0);
    switch (entry.type) {
      case fs::file_type::directory:
        archive_entry_set_filetype(header.get(), AE_IFDIR);
        archive_entry_set_perm(header.get(), 0755);
        break;
      case fs::file_type::symlink:
        archive_entry_set_filetype(header.get(), AE_IFLNK);
        archive_entry_set_perm(header.get(), 0777);
        archive_entry_set_symlink(header.get(), entry.linkTarget.c_str());
        break;
      default:
        archive_entry_set_filetype(header.get(), AE_IFREG);
        archive_entry_set_perm(header.get(), entry.executable ? 0755 : 0644);
        archive_entry_set_size(header.get(), static_cast<la_int64_t>(entry.size));
        break;
    }
    if (archive_write_header(archive_.get(), header.get()) != ARCHIVE_OK) return failure();
    if (entry.type != fs::file_type::regular) return {};

    std::uintmax_t copied = 0;
    Result<void> written;
    // The header has already promised `entry.size` bytes, so a chunk that would pass it is counted
    // but not written. With size 10 and chunks of 8 and 4, `copied` ends at 12 and the check below
    // fails; a file that shrank ends under 10 and fails too.
    auto read = readChunks(source, [&](std::span<const std::uint8_t> chunk) {
      if (!written || copied + chunk.size() > entry.size) {
        copied += chunk.size();
        return;
      }
      if (archive_write_data(archive_.get(), chunk.data(), chunk.size()) < 0) written = failure();
      copied += chunk.size();
    });
    if (!read) return read;
    if (!written) return written;
    if (copied != entry.size) return fail("`" + source.string() + "` changed while it was being packed");
    return {};
  }

  // Finishes the tar and gzip streams, which can fail even after every add succeeded, for example
  // on a full disk. The deleter drops such an error, so success may be reported only after this
  // call.
  Result<void> close() {
    if (archive_write_close(archive_.get()) != ARCHIVE_OK) return failure();
    return {};
  }

 private:
  Error failure() {
    const char* reason = archive_error_string(archive_.get());
    return fail("cannot write `" + output_.string() + "`: " + (reason ? reason : "unknown archive error"));
  }

  fs::path output_;
  std::int64_t modificationTime_;
  ArchivePtr archive_;
};

Result<void> writeArchive(const PackOptions& options, const std::vector<BundleEntry>& entries, int fd) {
  ArchiveWriter writer(options.output, options.modificationTime);
  TRY(writer.open(fd));
  // The listing does not hold the bundle folder itself, so it gets an entry here; being a
  // directory, it returns from add before any data is read.
  BundleEntry root;
  root.type = fs::file_type::directory;
  auto added = writer.add(options.topLevel + "/", root, options.bundle);
  if (!added) return added;
  for (const BundleEntry& entry : entries) {
    const std::string name =
        options.topLevel + "/" + entry.relative + (entry.type == fs::file_type::directory ? "/" : "");
    added = writer.add(name, entry, options.bundle / entry.relative);
    if (!added) return added;
  }
  return writer.close();
}

// Compares components only, so both paths have to be resolved beforehand. Against `/t/b`,
// `/t/b/icons/o` gives `icons/o`, inside, and `/t/o` gives `../o`, outside; the directory itself
// gives `.` and counts as inside.
bool isInside(const fs::path& path, const fs::path& directory) {
  const fs::path relative = path.lexically_relative(directory);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

Result<void> packBundle(const PackOptions& options) {
  std::error_code error;
  if (!fs::is_directory(options.bundle, error))
    return fail("`" + options.bundle.string() + "` is not a folder");
  if (!fs::exists(options.bundle / kBundleMarker, error))
    return fail("`" + options.bundle.string() + "` is not an application bundle: it has no " +
                std::string(kBundleMarker) + " (make one with `cmake --install BUILD --prefix DIR`)");
  if (options.topLevel.empty() || options.topLevel.find('/') != std::string::npos ||
      options.topLevel == "." || options.topLevel == "..")
    return fail("the archive's top-level folder `" + options.topLevel + "` must be one plain name");

  // weakly_canonical accepts a path whose last parts do not exist yet, as the output's may not,
  // and resolves links, so an output reached through a link into the bundle is caught as well.
  const fs::path bundle = fs::weakly_canonical(options.bundle, error);
  const fs::path output = fs::weakly_canonical(fs::absolute(options.output), error);
  if (error) return fail("cannot resolve `" + options.output.string() + "`: " + error.message());
  if (isInside(output, bundle))
    return fail("the archive `" + options.output.string() + "` would be inside the bundle it packs");

  auto entries = TRY(listBundle(options.bundle));

  return base::replaceFile(options.output, [&](int fd) { return writeArchive(options, entries, fd); },
                           {.mode = 0644, .sync = {}});
}

}  // namespace halvex::release
