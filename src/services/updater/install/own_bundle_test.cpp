// The walk of the root helper from "/" to its own bundle, with the folders' owners and modes seen through a
// stand-in for fstat(2), so that every refusal is reached without root; the files and folders are real.
// (bundle_swap_helper_test.cpp runs the real helper as root over folders that root owns.)
#include "services/updater/install/own_bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelper = "halvex-bundle-swap";

// Every folder seen as root's and writable by root alone, but for the folder `changed`, seen with `change`.
FolderStatus rootsAloneExcept(const fs::path& changed, const std::function<void(struct stat&)>& change) {
  struct stat target {};
  if (!changed.empty()) {
    EXPECT_EQ(stat(changed.c_str(), &target), 0) << changed;
  }
  return [target, change, some = !changed.empty()](int fd, struct stat& info) {
    if (fstat(fd, &info) != 0) return -1;
    info.st_uid = 0;
    info.st_mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    if (some && info.st_dev == target.st_dev && info.st_ino == target.st_ino) change(info);
    return 0;
  };
}

class OwnBundleWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    bundle_ = base_ / "apps" / "Halvex";
    fs::create_directories(bundle_.parent_path());
    testing::makeBundle(bundle_, "1.0.0");
    testing::writeFile(bundle_ / kHelper, "the running helper\n");
    identity_ = identityOf(bundle_ / kHelper);
  }

  static ExecutableIdentity identityOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return ExecutableIdentity{file, info.st_dev, info.st_ino};
  }

  testing::TempDir dir_;
  fs::path base_;
  fs::path bundle_;
  ExecutableIdentity identity_;
};

TEST_F(OwnBundleWalk, a_bundle_that_root_alone_may_change_is_opened) {
  auto opened = openOwnBundle(identity_, rootsAloneExcept({}, nullptr));
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->path, bundle_);
  EXPECT_EQ(opened->name, "Halvex");
  struct stat parent {
  }, apps{}, bundle{}, found{};
  ASSERT_EQ(fstat(opened->parent.get(), &parent), 0);
  ASSERT_EQ(fstat(opened->bundle.get(), &bundle), 0);
  ASSERT_EQ(stat(bundle_.parent_path().c_str(), &apps), 0);
  ASSERT_EQ(stat(bundle_.c_str(), &found), 0);
  EXPECT_EQ(parent.st_ino, apps.st_ino);
  EXPECT_EQ(bundle.st_ino, found.st_ino);
  // The folder's group may be another's, as long as the group cannot write.
  auto otherGroup =
      openOwnBundle(identity_, rootsAloneExcept(bundle_, [](struct stat& info) { info.st_gid = 100; }));
  EXPECT_TRUE(otherGroup) << otherGroup.error().message;
}

// Each folder from "/" down to the bundle, each way it could be another user's to change.
TEST_F(OwnBundleWalk, any_folder_on_the_way_that_another_user_could_change_is_refused_by_name) {
  std::vector<fs::path> folders = {"/"};
  for (fs::path reached = "/"; const auto& component : bundle_.relative_path())
    folders.push_back(reached /= component);
  ASSERT_GE(folders.size(), 4u);
  struct Way {
    const char* name;
    std::function<void(struct stat&)> change;
    const char* error;
  };
  const Way ways[] = {
      {"another user's", [](struct stat& info) { info.st_uid = 65534; }, " does not belong to root"},
      {"writable by its group", [](struct stat& info) { info.st_mode |= S_IWGRP; },
       " may be written by users other than root"},
      {"writable by others", [](struct stat& info) { info.st_mode |= S_IWOTH; },
       " may be written by users other than root"},
      {"writable by all, sticky", [](struct stat& info) { info.st_mode |= S_IWGRP | S_IWOTH | S_ISVTX; },
       " may be written by users other than root"},
  };
  for (const fs::path& folder : folders) {
    for (const Way& way : ways) {
      SCOPED_TRACE(folder.string() + " " + way.name);
      auto opened = openOwnBundle(identity_, rootsAloneExcept(folder, way.change));
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().message, "the folder " + folder.string() + way.error);
    }
  }
}

// The file at the helper's path must be the very file that runs: not another put in its place, nor a link.
TEST_F(OwnBundleWalk, the_bundle_must_still_hold_the_running_file_itself) {
  const fs::path helper = bundle_ / kHelper;
  const fs::path elsewhere = base_ / "moved-helper";
  const std::string refused = "this program is no longer in " + bundle_.string();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool opened;
  };
  const Case cases[] = {
      {"unchanged", [] {}, true},
      {"the same file linked again in its place",
       [&] {
         fs::rename(helper, elsewhere);
         fs::create_hard_link(elsewhere, helper);
       },
       true},
      {"replaced by another file of the same content",
       [&] {
         testing::writeFile(base_ / "new-helper", testing::readFile(helper));
         fs::rename(base_ / "new-helper", helper);
       },
       false},
      {"moved away and replaced by a link to it",
       [&] {
         fs::rename(helper, elsewhere);
         fs::create_symlink(elsewhere, helper);
       },
       false},
      {"removed", [&] { fs::remove(helper); }, false},
      {"replaced by a folder",
       [&] {
         fs::remove(helper);
         fs::create_directory(helper);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(helper);
    fs::remove(elsewhere);
    testing::writeFile(helper, "the running helper\n");
    const ExecutableIdentity running = identityOf(helper);
    c.change();
    auto opened = openOwnBundle(running, rootsAloneExcept({}, nullptr));
    ASSERT_EQ(opened.ok(), c.opened) << (opened ? "" : opened.error().message);
    if (!c.opened) {
      EXPECT_EQ(opened.error().message, refused);
    }
  }
  // The same inode number on another device is another file.
  ExecutableIdentity otherDevice = identityOf(helper);
  otherDevice.device += 1;
  auto opened = openOwnBundle(otherDevice, rootsAloneExcept({}, nullptr));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, refused);
}

}  // namespace
}  // namespace halvex::updater
