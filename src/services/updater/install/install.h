// Installing a verified release archive over the application bundle.
//
// Blocks the calling worker thread for the whole install; never call it on the main thread. Steps:
//   1. check the bundle (checkBundle) and remove what earlier, killed installs left beside it;
//   2. make the staging and backup directories beside the bundle (install_directories.h);
//   3. extract the archive into the staging directory (archive_extract.h), every file and folder synced; the
//      result must be a bundle, and its executable must start here (the preflight, release_preflight.h);
//   4. swap it with the installed bundle (bundle_swap.h), and sync the bundle's directory, so that the
//      swap survives a power cut;
//   5. refresh the bundle's modification time, and only then remove the staging and backup directories
//      with the old bundle in them, or, when asked to, keep the old bundle beside the new one until the new
//      version has proved itself (kept_bundle.h).
// When the bundle's directory refuses us (EACCES or EPERM in step 2 or 4) and a privileged step is given,
// the install is handed to it instead. On any failure the installed bundle is untouched at its path and
// nothing is left beside it; the one exception is a two-rename swap whose rollback failed, where the old
// bundle is kept in the backup directory and the error says so.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "services/updater/feed/updater.h"
#include "services/updater/install/archive_extract.h"
#include "services/updater/install/bundle_swap.h"
#include "services/updater/install/kept_bundle.h"

namespace halvex::updater {

// Points the tests stop at, to fail the next step or kill the process there.
enum class InstallStep { DirectoriesCreated, EntryExtracted, Extracted, Swapped };

struct InstallOptions {
  // Runs the whole install with more rights when the bundle's directory refuses us; empty: such an install
  // fails with the system's error.
  std::function<Result<void>()> privileged;
  // Owner of the new bundle's files (the privileged helper keeps the old bundle's); none: ours.
  std::optional<FileOwner> owner;
  // Permission bits cleared on every entry of the new bundle (archive_extract.h).
  mode_t clearedModeBits = 0;
  RenameOps* renameOps = nullptr;  // null: the system's
  std::function<void(InstallStep)> onStep;
  // Syncs a descriptor: 0 or the errno (archive_extract.h). Null: fsync(2).
  std::function<int(int fd)> sync;
  // Runs on the extracted bundle (open at the descriptor) before the swap; a failure fails the install
  // with the old bundle untouched. Empty: none.
  std::function<Result<void>(int stagedBundleFd)> preflight;
  // Non-null: the replaced bundle is kept there (locked) instead of removed. A privileged install keeps it
  // in the helper, root's (runKeptBundleRequest in bundle_swap_helper.h).
  KeptBundle* keep = nullptr;
};

// The bundle at a checked path (checkBundle).
Result<void> installBundle(const std::filesystem::path& bundle, std::span<const std::uint8_t> archive,
                           const InstallOptions& options = {});

// The bundle `bundleName` inside the directory open at `parentFd`, which the caller has checked and opened
// without following links; every step goes through that descriptor. `shownParent` only names the directory
// in error texts.
Result<void> installBundleAt(int parentFd, const std::string& bundleName,
                             const std::filesystem::path& shownParent, std::span<const std::uint8_t> archive,
                             const InstallOptions& options = {});

// The install of the update flow and of the page commands: the Update's bundle, with the preflight of the
// new executable as this user, and the privileged step through pkexec and the helper that sits beside
// `executable` (the running executable, as it was at start-up). `previous` says where the replaced bundle was
// kept: by this process, or root's by the helper. Errors: "Failed to determine updater package
// extract path.", "Failed to move the new app into place", or the system's or the archive's text.
// For a bundle the Debian package installed (Update::installKind "deb"), the download must be a .deb, and
// it goes to the helper to be installed through apt, never swapped in: "the update for this Debian package
// install is not a .deb package" or "Failed to install .deb package".
Result<void> install(const Update& update, std::span<const std::uint8_t> archive,
                     const std::filesystem::path& executable, PreviousVersion& previous);

}  // namespace halvex::updater
