/*
 * Builds the same small bundle in two forms, as a gzip-compressed tar in memory and as a real
 * directory, and describes what directories hold as text that tests can compare. ArchiveBuilder's
 * entry methods go through writeEntry, and libarchive hands its output to appendBytes, which
 * collects it in State::bytes until finish() closes the stream and gives the bytes away. No entry
 * may be added after finish(), since the writer is then null.
 */
#include "services/updater/testing/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "services/updater/install/kept_bundle.h"

namespace halvex::updater::testing {

// libarchive holds the address of bytes from the constructor on, so this object must stay where it
// was allocated.
struct ArchiveBuilder::State {
  archive* writer = nullptr;
  std::string bytes;
};

namespace {

la_ssize_t appendBytes(archive*, void* data, const void* buffer, std::size_t length) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// Aborts on ARCHIVE_FAILED and ARCHIVE_FATAL, which lie below ARCHIVE_WARN; a mere warning passes.
void check(archive* writer, int status) {
  if (status < ARCHIVE_WARN) {
    std::fprintf(stderr, "archive builder: %s\n", archive_error_string(writer));
    std::abort();
  }
}

}  // namespace

ArchiveBuilder::ArchiveBuilder() : state_(new State) {
  state_->writer = archive_write_new();
  check(state_->writer, archive_write_add_filter_gzip(state_->writer));
  check(state_->writer, archive_write_set_format_pax_restricted(state_->writer));
  // No padding after the compressed stream, so that cutting an archive short cuts into its data.
  check(state_->writer, archive_write_set_bytes_in_last_block(state_->writer, 1));
  check(state_->writer, archive_write_open(state_->writer, &state_->bytes, nullptr, appendBytes, nullptr));
}

ArchiveBuilder::~ArchiveBuilder() {
  // The writer is null once finish() has run, so it is not freed twice; a builder dropped before
  // finish() still frees it here.
  if (state_->writer != nullptr) archive_write_free(state_->writer);
  delete state_;
}

namespace {

// Nothing here checks the path or the link target, so a test can ask for an entry such as "../x".
void writeEntry(archive* writer, std::string_view path, mode_t type, mode_t mode, std::string_view content,
                const char* symlink, const char* hardlink) {
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, std::string(path).c_str());
  archive_entry_set_filetype(entry, type);
  archive_entry_set_perm(entry, mode);
  archive_entry_set_mtime(entry, 1700000000, 0);
  // The tar header comes before the data and carries its size, so the size must be set before the
  // header is written.
  archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
  if (symlink != nullptr) archive_entry_set_symlink(entry, symlink);
  if (hardlink != nullptr) archive_entry_set_hardlink(entry, hardlink);
  if (type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
  check(writer, archive_write_header(writer, entry));
  if (!content.empty()) archive_write_data(writer, content.data(), content.size());
  archive_entry_free(entry);
}

}  // namespace

ArchiveBuilder& ArchiveBuilder::directory(std::string_view path, mode_t mode) {
  writeEntry(state_->writer, path, AE_IFDIR, mode, {}, nullptr, nullptr);
  return *this;
}
ArchiveBuilder& ArchiveBuilder::file(std::string_view path, std::string_view content, mode_t mode) {
  writeEntry(state_->writer, path, AE_IFREG, mode, content, nullptr, nullptr);
  return *this;
}
ArchiveBuilder& ArchiveBuilder::symlink(std::string_view path, std::string_view target) {
  writeEntry(state_->writer, path, AE_IFLNK, 0777, {}, std::string(target).c_str(), nullptr);
  return *this;
}
ArchiveBuilder& ArchiveBuilder::hardlink(std::string_view path, std::string_view target) {
  // A hard link is a regular entry without content; setting its target is what makes libarchive
  // write it as a link.
  writeEntry(state_->writer, path, AE_IFREG, 0644, {}, nullptr, std::string(target).c_str());
  return *this;
}
ArchiveBuilder& ArchiveBuilder::characterDevice(std::string_view path) {
  writeEntry(state_->writer, path, AE_IFCHR, 0666, {}, nullptr, nullptr);
  return *this;
}
ArchiveBuilder& ArchiveBuilder::fifo(std::string_view path) {
  writeEntry(state_->writer, path, AE_IFIFO, 0644, {}, nullptr, nullptr);
  return *this;
}

std::string ArchiveBuilder::finish() {
  // Closing flushes the compressor's remaining output into bytes through appendBytes, so bytes may
  // be moved out only afterwards.
  check(state_->writer, archive_write_close(state_->writer));
  archive_write_free(state_->writer);
  state_->writer = nullptr;
  return std::move(state_->bytes);
}

// Borrows the string's storage, so the span is valid only while the string lives unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& archive) {
  return {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()};
}

namespace {

// Prints its version alone for `--version`, as the application does.
std::string script(std::string_view version) {
  const std::string v(version);
  return "#!/bin/sh\nif [ \"$1\" = --version ]; then echo " + v + "; exit 0; fi\necho halvex " + v + "\n";
}

}  // namespace

void addBundleEntries(ArchiveBuilder& archive, std::string_view top, std::string_view version) {
  const std::string root(top);
  // The resources directory comes as 0555 before the file inside it, so an unpacker that applied
  // modes at once could not create page.html without root's privileges.
  archive.directory(root + "/", 0755)
      .file(root + "/.halvex-bundle", "bundle\n")
      .file(root + "/halvex", script(version), 0755)
      .directory(root + "/lib", 0755)
      .file(root + "/lib/libhalvex.so.1", "library " + std::string(version) + "\n", 0644)
      .symlink(root + "/lib/libhalvex.so", "libhalvex.so.1")
      .directory(root + "/resources", 0555)
      .file(root + "/resources/page.html", "<p>" + std::string(version) + "</p>\n", 0444);
}

std::string bundleArchive(std::string_view top, std::string_view version) {
  ArchiveBuilder archive;
  addBundleEntries(archive, top, version);
  return archive.finish();
}

void makeBundle(const std::filesystem::path& bundle, std::string_view version) {
  namespace fs = std::filesystem;
  fs::create_directories(bundle / "lib");
  fs::create_directories(bundle / "resources");
  // The temporary stream closes at the end of its statement, before the mode changes. Setting the
  // mode outright keeps it independent of the umask.
  auto write = [](const fs::path& path, std::string_view content, fs::perms perms) {
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms);
  };
  write(bundle / ".halvex-bundle", "bundle\n", fs::perms(0644));
  write(bundle / "halvex", script(version), fs::perms(0755));
  write(bundle / "lib/libhalvex.so.1", "library " + std::string(version) + "\n", fs::perms(0644));
  fs::create_symlink("libhalvex.so.1", bundle / "lib/libhalvex.so");
  fs::permissions(bundle / "lib", fs::perms(0755));
  write(bundle / "resources/page.html", "<p>" + std::string(version) + "</p>\n", fs::perms(0444));
  // This comes last, because once the directory is 0555 a user other than root can no longer
  // create page.html in it.
  fs::permissions(bundle / "resources", fs::perms(0555));
}

std::string runBundle(const std::filesystem::path& bundle) {
  std::string quoted;
  // Inside single quotes the shell takes everything literally except the quote itself, so each one
  // closes the string, adds an escaped quote and opens it again: a folder it's becomes it'\''s.
  for (char c : (bundle / "halvex").string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string command = "'" + quoted + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  int status = pclose(pipe);
  // One trailing newline goes, so a version 1.4.0 script that succeeds gives exactly "halvex
  // 1.4.0"; a failed run has its status appended.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (status != 0) output += " (exit status " + std::to_string(status) + ")";
  return output;
}

std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    struct stat info {};
    // lstat describes a link itself, so a link is recorded with its target and not with the
    // content it leads to.
    lstat(path.c_str(), &info);
    std::ostringstream description;
    // The mode is written in octal, so a directory with mode 0755 is recorded as "755 directory".
    description << std::oct << (info.st_mode & 07777) << ' ';
    if (S_ISLNK(info.st_mode)) {
      description << "link -> " << fs::read_symlink(path).string();
    } else if (S_ISDIR(info.st_mode)) {
      description << "directory";
    } else {
      std::ifstream in(path, std::ios::binary);
      description << "file ";
      // Inserting a stream buffer that yields no characters sets the failbit on the output stream,
      // so empty files skip it and are recorded as "file " alone.
      if (info.st_size > 0) description << in.rdbuf();
    }
    snapshot[fs::relative(path, root).string()] = description.str();
  }
  return snapshot;
}

std::string listDirectory(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so sorting is what makes the listing comparable.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : ", ") + name;
  return listing;
}

std::string listDirectoryShowingKept(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // The name is replaced before sorting, so its place does not depend on the real name: a kept
    // folder beside halvex gives "<kept>, halvex", and two kept folders show "<kept>" twice.
    names.push_back(isKeptDirectoryName(name) ? "<kept>" : name);
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : ", ") + name;
  return listing;
}

std::vector<std::filesystem::path> keptDirectories(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (isKeptDirectoryName(entry.path().filename().string())) kept.push_back(entry.path());
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace halvex::updater::testing
