/*
 * Sets up and checks the permission conditions that install tests depend on. Capabilities are
 * dropped on a short-lived thread, so their loss ends with it, while the folder check and the
 * immutable attribute concern the file system itself.
 */
#include "services/updater/testing/privileges.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace halvex::updater::testing {

void dropFileCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) std::abort();
  // Version 3 of the interface spreads the capabilities over two 32-bit words: CAP_FOWNER is 3, so
  // it is bit 3 of word 0. Clearing the permitted bit as well keeps the thread from raising the
  // capability again.
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[capability / 32].effective &= ~(1u << (capability % 32));
    data[capability / 32].permitted &= ~(1u << (capability % 32));
  }
  // header.pid 0: this thread only.
  if (syscall(SYS_capset, &header, data) != 0) {
    std::perror("capset");
    std::abort();
  }
}

void runOnThread(const std::function<void()>& body, bool dropAtStart) {
  std::thread thread([&] {
    if (dropAtStart) dropFileCapabilities();
    body();
  });
  thread.join();
}

std::optional<std::string> whyRootCasesCannotRun() {
  if (geteuid() != 0) return "it runs the root helper as root, and this process is not root";
  for (std::filesystem::path folder = kRootOnlyBase;; folder = folder.parent_path()) {
    struct stat info {};
    // lstat() does not follow links, so a symbolic link in the chain is refused as not being a
    // directory.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return folder.string() + " is not a folder that only root may write";
    }
    // The parent of "/" is "/" itself, which ends the walk after the root has been checked.
    if (folder == folder.parent_path()) return std::nullopt;
  }
}

bool setImmutable(const std::filesystem::path& path, bool immutable) {
  const std::string command =
      std::string("chattr ") + (immutable ? "+i" : "-i") + " '" + path.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace halvex::updater::testing
