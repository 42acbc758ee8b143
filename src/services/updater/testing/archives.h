// Release archives and bundles for the install tests and benchmarks: gzip-compressed tar archives written
// entry by entry with libarchive (so that hostile entries can be made as easily as good ones), bundle
// directories with a runnable executable, and snapshots of directory trees to compare. Test-only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::updater::testing {

class ArchiveBuilder {
 public:
  ArchiveBuilder();
  ~ArchiveBuilder();
  ArchiveBuilder(const ArchiveBuilder&) = delete;
  ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

  ArchiveBuilder& directory(std::string_view path, mode_t mode = 0755);
  ArchiveBuilder& file(std::string_view path, std::string_view content, mode_t mode = 0644);
  ArchiveBuilder& symlink(std::string_view path, std::string_view target);
  ArchiveBuilder& hardlink(std::string_view path, std::string_view target);
  ArchiveBuilder& characterDevice(std::string_view path);
  ArchiveBuilder& fifo(std::string_view path);

  // Finishes the archive and returns its bytes; the builder is then spent.
  std::string finish();

 private:
  struct State;
  State* state_;
};

std::span<const std::uint8_t> bytesOf(const std::string& archive);

// A bundle as the tests install it: the marker, an executable shell script that prints
// "halvex <version>", a library file with a link to it, a read-only resource directory.
void addBundleEntries(ArchiveBuilder& archive, std::string_view top, std::string_view version);
std::string bundleArchive(std::string_view top, std::string_view version);
// The same bundle laid out as a directory at `bundle` (created).
void makeBundle(const std::filesystem::path& bundle, std::string_view version);

// What the bundle's executable prints ("halvex 1.4.0"), or a text saying why it did not run.
std::string runBundle(const std::filesystem::path& bundle);

// Every path below `root` with its type, permission bits and content or link target.
std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root);

// The names inside `directory`, sorted, joined with ", ".
std::string listDirectory(const std::filesystem::path& directory);
// The same, each kept previous version's folder (install/kept_bundle.h) shown as "<kept>".
std::string listDirectoryShowingKept(const std::filesystem::path& directory);
// The kept previous versions' folders inside `directory`, sorted.
std::vector<std::filesystem::path> keptDirectories(const std::filesystem::path& directory);

}  // namespace halvex::updater::testing
