// What an install makes durable, and when: every extracted file and folder before the exchange, the
// bundle's folder after it, and the old bundle removed only after that. The install's sync and rename calls
// are recorded in one journal while they run for real.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "services/updater/install/install.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;
using Inode = std::pair<dev_t, ino_t>;

Inode inodeOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

struct Event {
  enum Kind { Sync, Exchange } kind;
  Inode inode;               // what was synced
  bool oldBundleStillThere;  // at that moment, somewhere beside the bundle
};

class InstallSync : public ::testing::Test, public RenameOps {
 protected:
  void SetUp() override { testing::makeBundle(bundle_, "1.4.0"); }

  int exchange(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    journal_.push_back({Event::Exchange, {}, oldBundleThere()});
    return systemRenameOps().exchange(fromDirFd, from, toDirFd, to);
  }
  int rename(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    return systemRenameOps().rename(fromDirFd, from, toDirFd, to);
  }

  InstallOptions recording(int failSync = 0, std::size_t failAt = ~std::size_t{0}) {
    InstallOptions options;
    options.renameOps = this;
    options.sync = [this, failSync, failAt](int fd) {
      struct stat info {};
      fstat(fd, &info);
      const std::size_t syncs = syncCount_++;
      journal_.push_back({Event::Sync, {info.st_dev, info.st_ino}, oldBundleThere()});
      if (syncs == failAt) return failSync;
      return fsync(fd) == 0 ? 0 : errno;
    };
    return options;
  }

  // The 1.4.0 executable, wherever the install keeps it (the bundle path, or its staging folder after the
  // exchange).
  bool oldBundleThere() const {
    for (const auto& entry : fs::recursive_directory_iterator(apps_)) {
      if (entry.path().filename() == "halvex" && !entry.is_symlink() &&
          testing::readFile(entry.path()).find("halvex 1.4.0") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  testing::TempDir dir_;
  fs::path apps_ = dir_.path() / "apps";
  fs::path bundle_ = apps_ / "Halvex";
  std::string archive_ = testing::bundleArchive("Halvex", "2.0.0");
  std::vector<Event> journal_;
  std::size_t syncCount_ = 0;
};

TEST_F(InstallSync,
       files_and_folders_are_synced_before_the_exchange_and_the_folder_after_it_before_the_old_bundle_goes) {
  auto installed = installBundle(bundle_, testing::bytesOf(archive_), recording());
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");

  std::size_t exchangeAt = journal_.size();
  for (std::size_t i = 0; i < journal_.size(); ++i)
    if (journal_[i].kind == Event::Exchange) exchangeAt = std::min(exchangeAt, i);
  ASSERT_LT(exchangeAt, journal_.size()) << "no exchange";
  std::set<Inode> syncedBefore;
  for (std::size_t i = 0; i < exchangeAt; ++i) syncedBefore.insert(journal_[i].inode);

  // Every file and folder of the new bundle, the bundle itself included. Links live in their folders.
  std::size_t checked = 0;
  EXPECT_TRUE(syncedBefore.contains(inodeOf(bundle_))) << "the bundle folder";
  for (const auto& entry : fs::recursive_directory_iterator(bundle_)) {
    if (entry.is_symlink()) continue;
    EXPECT_TRUE(syncedBefore.contains(inodeOf(entry.path())))
        << entry.path() << " was not synced before the exchange";
    ++checked;
  }
  EXPECT_EQ(checked, 6u);  // the marker, halvex, lib, its library, resources and its page

  // Then the folder that holds the bundle, while the old bundle still exists.
  const Inode parent = inodeOf(apps_);
  bool parentSynced = false;
  for (std::size_t i = exchangeAt + 1; i < journal_.size(); ++i) {
    if (journal_[i].kind == Event::Sync && journal_[i].inode == parent) {
      parentSynced = true;
      EXPECT_TRUE(journal_[i].oldBundleStillThere) << "the old bundle went before the swap was on disk";
    }
  }
  EXPECT_TRUE(parentSynced) << "the bundle's folder was not synced after the exchange";
}

TEST_F(InstallSync, a_failed_sync_fails_the_install) {
  // The first sync is the first file's, before the exchange: the old bundle stays where it is.
  auto installed = installBundle(bundle_, testing::bytesOf(archive_), recording(EIO, 0));
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Input/output error");
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 1.4.0");
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  for (const Event& event : journal_) EXPECT_NE(event.kind, Event::Exchange);
}

}  // namespace
}  // namespace halvex::updater
