/*
 * Reads an update archive from a descriptor, verifies its signature and only then installs it over
 * the bundle. The archive is held whole in memory between these steps, so the bytes installed are
 * the bytes that were verified. Each failure on the way ends the run with a line on standard error
 * and a non-zero status.
 */
#include "services/updater/bundle_swap_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "services/updater/file_descriptor.h"
#include "services/updater/install.h"
#include "services/updater/release_signature.h"
#include "services/updater/state.h"

namespace halvex::updater {
namespace {

Result<std::vector<std::uint8_t>> readArchive(int fd) {
  const std::size_t limit = TransferLimits{}.maxArchiveBytes;
  std::vector<std::uint8_t> archive;
  std::size_t used = 0;
  for (;;) {
    // Keeps at least 64 KiB free for the next read: the buffer starts at 1 MiB and doubles from
    // there. `used` counts the bytes really read, and the final resize cuts off the rest.
    if (archive.size() - used < (1 << 16)) archive.resize(std::max<std::size_t>(archive.size() * 2, 1 << 20));
    ssize_t got = read(fd, archive.data() + used, archive.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return osError(errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    // Tested after each read, so an endless input is given up at most one read past the limit.
    if (used > limit) return fail("the update archive is larger than an update may be");
  }
  archive.resize(used);
  return archive;
}

int failWith(const std::string& message) {
  std::fprintf(stderr, "halvex-bundle-swap: %s\n", message.c_str());
  return 1;
}

}  // namespace

int runBundleSwapHelper(int argc, const char* const* argv, int archiveFd, std::string_view pubkeyBase64) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s BUNDLE VERSION SIGNATURE < ARCHIVE\n", argc > 0 ? argv[0] : "helper");
    return 2;
  }
  const std::filesystem::path bundle = argv[1];
  const std::string version = argv[2];
  const std::string signature = argv[3];

  auto archive = readArchive(archiveFd);
  if (!archive) return failWith(archive.error().message);
  // The version rule of the configuration was applied by the application; the signature is what matters
  // here: only a release signed with our key is ever installed with these rights.
  if (auto verified = verifyRelease(*archive, pubkeyBase64, signature, version, false); !verified)
    return failWith(verified.error().message);

  InstallOptions options;
  struct stat info {};
  // Taken before the install, while the old bundle is still in place. The owner stays unset when
  // it already matches this process, or when stat fails.
  if (stat(bundle.c_str(), &info) == 0 && (info.st_uid != geteuid() || info.st_gid != getegid()))
    options.owner = FileOwner{info.st_uid, info.st_gid};
  if (auto installed = installBundle(bundle, *archive, options); !installed)
    return failWith(installed.error().message);
  return 0;
}

}  // namespace halvex::updater
