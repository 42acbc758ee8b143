// Feeds arbitrary tar streams, gzip-compressed here so that the fuzzer works on the tar headers rather than
// on deflate blocks, through the install's extraction into a fresh directory. Whatever the entries say,
// nothing may be written beside that directory, and no symbolic link left in it may lead out of it.
//
// The directory lies under $TMPDIR: on a tmpfs (TMPDIR=/dev/shm) the target runs some fifteen times faster
// than on a disk, where creating and removing the tree dominates.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/unique_fd.h"
#include "services/updater/install/archive_extract.h"
#include "services/updater/install/tree_removal.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOut = "out";

std::vector<std::uint8_t> gzip(const std::uint8_t* data, std::size_t size) {
  z_stream stream{};
  // 15 window bits plus 16: a gzip wrapper, as release archives have.
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::vector<std::uint8_t> out(deflateBound(&stream, size) + 32);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A fresh directory of its own under the system's temporary directory, removed (empty) after each input so
// that no run leaves anything behind, however it ends.
fs::path makeTempRoot() {
  std::string pattern = (fs::temp_directory_path() / "halvex-extract-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// The names directly inside the directory open at `fd`.
std::vector<std::string> namesIn(int fd) {
  std::vector<std::string> names;
  int copy = dup(fd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) std::abort();
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Every symbolic link under `out` must resolve (as far as it resolves) to a place inside `out`.
void checkLinksStayInside(const fs::path& out) {
  std::error_code error;
  const fs::path inside = fs::canonical(out, error);
  if (error) std::abort();
  for (fs::recursive_directory_iterator it(out, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (!it->is_symlink(error)) continue;
    std::error_code resolving;
    const fs::path resolved = fs::weakly_canonical(it->path(), resolving);
    // A loop of links resolves nowhere; it reaches nothing outside either.
    if (resolving) continue;
    const auto [mismatch, rest] =
        std::mismatch(inside.begin(), inside.end(), resolved.begin(), resolved.end());
    (void)rest;
    if (mismatch != inside.end()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = makeTempRoot();
  halvex::base::UniqueFd rootDirectory(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int rootFd = rootDirectory.get();
  if (rootFd < 0) std::abort();
  if (mkdirat(rootFd, kOut, 0700) != 0) std::abort();
  halvex::base::UniqueFd outFd(openat(rootFd, kOut, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!outFd.valid()) std::abort();

  const std::vector<std::uint8_t> archive = gzip(data, size);
  halvex::updater::ExtractOptions options;
  // Durability is the install's concern, not what is checked here; syncing every file would only slow the
  // run down.
  options.sync = [](int) { return 0; };
  (void)halvex::updater::extractBundleArchive(std::span<const std::uint8_t>(archive), outFd.get(), options);
  outFd.reset();

  if (namesIn(rootFd) != std::vector<std::string>{kOut}) std::abort();
  checkLinksStayInside(root / kOut);
  if (!halvex::updater::removeTree(rootFd, kOut)) std::abort();
  rootDirectory.reset();
  if (rmdir(root.c_str()) != 0) std::abort();
  return 0;
}
