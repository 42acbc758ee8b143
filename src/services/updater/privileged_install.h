// The install with administrator rights, for a bundle whose directory we may not write (a bundle that root
// installed under /opt, say).
//
// pkexec, found on PATH, runs the helper program that sits beside the application's executable, with an
// argument vector (no shell is involved, so no character of a path has any special meaning):
//   pkexec <helper> <bundle> <announced version> <signature (Base64)>
// and the archive on its standard input. The helper checks the archive's signature again with the public
// key built into it (it runs as root and must not trust bytes an unprivileged process hands it), then runs
// the same install as the application would (install.h): staging and backup beside the bundle, extraction,
// exchange, with the old bundle's owner kept. The old bundle is only removed once the new one is in place,
// and is put back on any failure.
//
// Blocks the calling worker thread until the helper ends (that includes the time the user takes to answer
// the authentication prompt). The polkit agent runs on its own; nothing here needs the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::updater {

inline constexpr std::string_view kBundleSwapHelperName = "halvex-bundle-swap";

struct PrivilegedInstall {
  std::filesystem::path bundle;
  std::filesystem::path helper;
  std::string version;    // the Update's announced version
  std::string signature;  // Base64 of the minisign signature file
  std::span<const std::uint8_t> archive;
};

// Any failure, a missing pkexec or helper, a refused or cancelled authentication included, is "Failed to
// move the new app into place"; the helper's own reason goes to standard error.
Result<void> installWithPkexec(const PrivilegedInstall& request);

// The first regular, executable file called `program` in the absolute directories of `searchPath` (the
// PATH syntax); relative entries are skipped, so the current directory never supplies a program.
std::optional<std::filesystem::path> findOnPath(std::string_view program, std::string_view searchPath);

}  // namespace halvex::updater
