// The root helper as pkexec starts it: the test build of the real program (its release key comes from the
// environment), copied into a bundle laid out where only root may write, run as root with the arguments,
// environment and standard input pkexec would give it. Every refusal leaves the bundle as it was.
#include "services/updater/install/bundle_swap_helper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "halvex/build_settings.h"
#include "release/errors.h"
#include "services/updater/feed/state.h"
#include "services/updater/install/helper_archive_stream.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/helper_run.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

using testing::HelperRun;

// A release archive whose executable, asked for its version, prints `printed` unless it runs as root.
std::string releaseArchive(const std::string& version, const std::string& printed) {
  testing::ArchiveBuilder archive;
  testing::addBundleEntries(archive, "Halvex", version);
  archive.file("Halvex/halvex",
               "#!/bin/sh\nif [ \"$1\" = --version ]; then\n  [ \"$(id -u)\" = 0 ] && { echo 'ran as root' "
               ">&2; exit 1; }\n"
               "  echo " +
                   printed + "\n  exit 0\nfi\necho halvex " + version + "\n",
               0755);
  return archive.finish();
}

class BundleSwapHelper : public ::testing::Test {
 public:  // the cases' set-up functions reach the fixture's paths
  void SetUp() override {
    HALVEX_REQUIRE_ROOT_CASES();
    layOut();
  }

  // A fresh installed bundle of this build's version with the helper in it, alone in its folder.
  void layOut() {
    base_.reset();
    base_ = std::make_unique<testing::TempDir>(testing::kRootOnlyBase);
    apps_ = base_->path() / "apps";
    bundle_ = apps_ / "Halvex";
    fs::create_directories(apps_);
    testing::makeBundle(bundle_, settings::kVersion);
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, bundle_ / kBundleSwapHelperName);
    original_ = testing::snapshotTree(bundle_);
  }

  // Signs `archive` with `comment` as its trusted comment and runs `helper` (default: the bundle's) with
  // `arguments` after the program name, "SIGNATURE" standing for the signature, and the archive on its
  // standard input as the application sends it.
  HelperRun run(const std::string& archive, const std::string& comment,
                const std::vector<std::string>& arguments = {"2.0.0", "SIGNATURE"},
                const fs::path& helper = {}) const {
    const fs::path archiveFile = keysDir_.path() / "release.tar.gz";
    testing::writeFile(archiveFile, archive);
    const std::string signature = keys_.sign(archiveFile, comment);
    const auto length = encodeArchiveLength(archive.size());
    const fs::path input = keysDir_.path() / "stdin";
    testing::writeFile(input, std::string(length.begin(), length.end()) + archive);
    std::vector<std::string> args = {(helper.empty() ? bundle_ / kBundleSwapHelperName : helper).string()};
    for (const std::string& argument : arguments)
      args.push_back(argument == "SIGNATURE" ? signature : argument);
    base::UniqueFd inputFd(open(input.c_str(), O_RDONLY | O_CLOEXEC));
    return spawn(args, inputFd.get());
  }

  // Runs the bundle's helper with `args` after its name, reading standard input from `inputFd`, as root
  // with what pkexec leaves of the environment.
  HelperRun spawn(std::vector<std::string> args, int inputFd) const {
    // What pkexec leaves: its own variables and a safe PATH.
    return testing::runHelperProgram(std::move(args),
                                     {"HALVEX_TEST_UPDATER_PUBKEY=" + keys_.pubkeyBase64(),
                                      "PKEXEC_UID=65534", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
                                     inputFd, keysDir_.path() / "stderr");
  }

  std::unique_ptr<testing::TempDir> base_;
  fs::path apps_;
  fs::path bundle_;
  std::map<std::string, std::string> original_;
  testing::TempDir keysDir_;
  testing::MinisignKeys keys_{keysDir_.path()};
};

TEST_F(BundleSwapHelper, installs_a_newer_signed_release_into_its_own_bundle_owned_by_root) {
  // The old bundle's files are another user's: the new tree is root's all the same.
  for (const auto& entry : fs::recursive_directory_iterator(bundle_))
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  // The release's executable refuses to tell its version to root: the helper asks as the user.
  auto done = run(releaseArchive("2.0.0", "2.0.0"), "timestamp:1700000000\tversion:2.0.0");
  ASSERT_EQ(done.status, 0) << done.output;
  EXPECT_EQ(done.output, "");
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
  // The replaced bundle is kept beside it, root's, until the new version's first start has decided.
  EXPECT_EQ(testing::listDirectoryShowingKept(apps_), "<kept>, Halvex");
  const auto kept = testing::keptDirectories(apps_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::listDirectory(kept[0]), "previous_app");
  struct stat info {};
  ASSERT_EQ(lstat(kept[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  ASSERT_EQ(lstat(bundle_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  for (const auto& entry : fs::recursive_directory_iterator(bundle_)) {
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << entry.path();
    EXPECT_EQ(info.st_gid, 0u) << entry.path();
  }
}

TEST_F(BundleSwapHelper, refuses_and_leaves_every_folder_as_it_was) {
  const std::string own(settings::kVersion);
  const std::string good = releaseArchive("2.0.0", "2.0.0");
  const std::string signedGood = "timestamp:1\tversion:2.0.0";
  struct Case {
    const char* name;
    std::function<void(BundleSwapHelper&)> prepare;
    std::string archive;
    std::string comment;
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the line on standard error, after the program's name
  };
  const Case cases[] = {
      {"the bundle folder writable by its group",
       [](auto& t) { fs::permissions(t.bundle_, fs::perms(0775)); },
       good,
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the folder BUNDLE may be written by users other than root"},
      {"the bundle folder writable by others",
       [](auto& t) { fs::permissions(t.bundle_, fs::perms(0757)); },
       good,
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the folder BUNDLE may be written by users other than root"},
      {"a folder above it not root's",
       [](auto& t) { ASSERT_EQ(chown(t.apps_.c_str(), 65534, 65534), 0); },
       good,
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the folder APPS does not belong to root"},
      {"a folder above it writable by everyone",
       [](auto& t) { fs::permissions(t.apps_, fs::perms(01777)); },
       good,
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the folder APPS may be written by users other than root"},
      {"the same version",
       nullptr,
       releaseArchive(own, own),
       "timestamp:1\tversion:" + own,
       {own, "SIGNATURE"},
       1,
       "the release " + own + " is not newer than the installed " + own},
      {"an older version",
       nullptr,
       releaseArchive("1.0.0", "1.0.0"),
       "timestamp:1\tversion:1.0.0",
       {"1.0.0", "SIGNATURE"},
       1,
       "the release 1.0.0 is not newer than the installed " + own},
      {"no signed version",
       nullptr,
       good,
       "timestamp:1\tfile:Halvex.tar.gz",
       {"2.0.0", "SIGNATURE"},
       1,
       std::string(release::errors::kSignedVersionMissing)},
      {"another version announced than signed",
       nullptr,
       good,
       signedGood,
       {"3.0.0", "SIGNATURE"},
       1,
       release::errors::signedVersionMismatch("2.0.0", "3.0.0")},
      {"an extra argument naming another folder",
       nullptr,
       good,
       signedGood,
       {"OTHER", "2.0.0", "SIGNATURE"},
       2,
       "usage"},
      {"an executable that cannot start here",
       nullptr,
       releaseArchive("2.0.0", "2.0.0; exit 3"),
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the new version cannot start on this system: `halvex --version` exited with status 3"},
      {"an executable that names another version",
       nullptr,
       releaseArchive("2.0.0", "2.0.1"),
       signedGood,
       {"2.0.0", "SIGNATURE"},
       1,
       "the new version names itself 2.0.1, not 2.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layOut();
    const fs::path otherBundle = base_->path() / "other" / "Halvex";
    fs::create_directories(otherBundle.parent_path());
    testing::makeBundle(otherBundle, "1.0.0");
    const auto otherOriginal = testing::snapshotTree(otherBundle);
    if (c.prepare) c.prepare(*this);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
      if (argument == "OTHER") argument = otherBundle.string();

    auto done = run(c.archive, c.comment, arguments);
    EXPECT_EQ(done.status, c.status) << done.output;
    std::string expected = c.error;
    for (auto [word, path] : {std::pair{"BUNDLE", bundle_}, std::pair{"APPS", apps_}})
      if (auto at = expected.find(word); at != std::string::npos)
        expected.replace(at, std::string(word).size(), path.string());
    if (c.status == 2) {
      EXPECT_TRUE(done.output.starts_with(expected)) << done.output;
    } else {
      EXPECT_EQ(done.output, "halvex-bundle-swap: " + expected + "\n");
    }
    EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
    EXPECT_TRUE(testing::snapshotTree(otherBundle) == otherOriginal) << "the other folder changed";
    EXPECT_EQ(testing::listDirectory(otherBundle.parent_path()), "Halvex");
  }
}

TEST_F(BundleSwapHelper, an_archive_packed_with_modes_others_may_write_installs_written_by_root_alone) {
  struct Entry {
    const char* path;  // below the bundle; "." is the bundle's folder itself
    mode_t packed;
    mode_t installed;
  };
  const Entry entries[] = {
      {".", 0777, 0755},           {"lib", 0777, 0755},
      {"lib/open.so", 0666, 0644}, {"lib/tool", 0777, 0755},
      {"group", 0775, 0755},       {"group/file", 0664, 0644},
      {"others", 0757, 0755},      {"others/file", 0646, 0644},
      {"private", 0700, 0700},     {"private/file", 0600, 0600},
  };
  testing::ArchiveBuilder builder;
  // The bundle's own entries first: a folder's last entry gives it its mode.
  testing::addBundleEntries(builder, "Halvex", "2.0.0");
  for (const Entry& entry : entries) {
    const std::string path = std::string("Halvex/") + entry.path;
    if (std::string_view(entry.path) == ".")
      builder.directory("Halvex", entry.packed);
    else if (std::string_view(entry.path).find('/') == std::string_view::npos)
      builder.directory(path, entry.packed);
    else
      builder.file(path, "x", entry.packed);
  }
  auto done = run(builder.finish(), "timestamp:1\tversion:2.0.0");
  ASSERT_EQ(done.status, 0) << done.output;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    struct stat info {};
    ASSERT_EQ(lstat((bundle_ / entry.path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, entry.installed);
  }
  for (const auto& entry : fs::recursive_directory_iterator(bundle_)) {
    struct stat info {};
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    if (!S_ISLNK(info.st_mode)) {
      EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << entry.path();
    }
  }
}

// Standard input is bounded by the length announced before the archive: a length over the cap is refused
// before anything more is read, whatever follows it, and the cap itself is taken without the memory being
// touched before the bytes arrive.
TEST_F(BundleSwapHelper, the_announced_length_bounds_what_is_read_and_held) {
  const std::uint64_t cap = TransferLimits{}.maxArchiveBytes;
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::size_t sent;  // bytes after the length; 0: zeros until the helper stops reading
    std::string error;
  };
  const Case cases[] = {
      {"the cap, then a mebibyte", cap, 1 << 20,
       "the update archive ended after 1048576 of its " + std::to_string(cap) + " bytes"},
      {"one over the cap, then zeros without end", cap + 1, 0,
       "the update archive is larger than an update may be"},
      {"the largest length, then zeros without end", ~std::uint64_t{0}, 0,
       "the update archive is larger than an update may be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    base::UniqueFd ours(sockets[0]);
    base::UniqueFd theirs(sockets[1]);
    std::atomic<std::uint64_t> sent{0};
    std::thread writer([&] {
      const auto length = encodeArchiveLength(c.announced);
      if (send(ours.get(), length.data(), length.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(length.size()))
        return;
      const std::string zeros(1 << 20, '\0');
      while (c.sent == 0 || sent < c.sent) {
        const std::size_t chunk =
            c.sent == 0 ? zeros.size() : std::min<std::size_t>(zeros.size(), c.sent - sent);
        ssize_t done = send(ours.get(), zeros.data(), chunk, MSG_NOSIGNAL);
        if (done <= 0) break;
        sent += static_cast<std::uint64_t>(done);
      }
      shutdown(ours.get(), SHUT_WR);
    });
    auto done = spawn({(bundle_ / kBundleSwapHelperName).string(), "2.0.0", "c2lnbmF0dXJl"}, theirs.get());
    theirs.reset();
    writer.join();
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.output, "halvex-bundle-swap: " + c.error + "\n");
    // Far below the gibibyte announced (or the endless stream, read until the cap): the helper's own pages,
    // the bytes it took, and under AddressSanitizer its shadow memory.
    EXPECT_LT(done.peakKib, 256 * 1024) << sent.load() << " bytes were sent";
    EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
  }
}

TEST_F(BundleSwapHelper, a_helper_outside_a_bundle_installs_nothing) {
  const fs::path lonely = base_->path() / "lonely";
  fs::create_directories(lonely);
  fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, lonely / kBundleSwapHelperName);
  auto done = run(releaseArchive("2.0.0", "2.0.0"), "timestamp:1\tversion:2.0.0", {"2.0.0", "SIGNATURE"},
                  lonely / kBundleSwapHelperName);
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.output,
            "halvex-bundle-swap: " + lonely.string() + " is not a bundle that an install may replace\n");
  EXPECT_EQ(testing::listDirectory(lonely), std::string(kBundleSwapHelperName));
  EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
}

// The race of a caller who swaps a folder on the bundle's path for a symbolic link while the helper runs,
// over and over: the folder above the bundle for a link to a decoy folder, and the bundle's folder for a
// link to a decoy bundle. Each swap is one atomic exchange with the link, and a second one puts the folder
// back. The helper must work inside its own bundle's folder or refuse; never may anything outside it change,
// nor anything be left beside it. (The racer here is root, stronger than any user: a user cannot rename
// anything in folders that only root may write, which the helper requires.)
TEST_F(BundleSwapHelper, a_racer_swapping_folders_for_links_never_gets_anything_outside_the_bundle_changed) {
  // The release carries the helper, so that each round starts it from the bundle again.
  testing::ArchiveBuilder builder;
  testing::addBundleEntries(builder, "Halvex", "2.0.0");
  builder.file("Halvex/halvex-bundle-swap", testing::readFile(HALVEX_BUNDLE_SWAP_FOR_TESTS), 0755);
  const std::string archive = builder.finish();
  // A marked bundle with a file of the helper's name that cannot be started, as a system folder where a
  // user planted both would be: only the helper's own file, not its name, tells its bundle.
  const fs::path decoys = base_->path() / "decoys";
  testing::makeBundle(decoys / "Halvex", "1.0.0");
  fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, decoys / "Halvex" / kBundleSwapHelperName);
  fs::permissions(decoys / "Halvex" / kBundleSwapHelperName, fs::perms(0644));
  const auto decoysBefore = testing::snapshotTree(decoys);
  const fs::path parentLink = base_->path() / "link";
  const fs::path bundleLink = apps_ / "link";
  fs::create_directory_symlink(decoys, parentLink);
  fs::create_directory_symlink(decoys / "Halvex", bundleLink);

  std::atomic<bool> racing{true};
  std::atomic<int> swaps{0};
  std::thread racer([&] {
    const std::pair<fs::path, fs::path> pairs[] = {{apps_, parentLink}, {bundle_, bundleLink}};
    while (racing) {
      for (const auto& [folder, link] : pairs) {
        if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) continue;
        ++swaps;
        (void)renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
    }
  });
  int installed = 0;
  int refused = 0;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    auto done = run(archive, "timestamp:1\tversion:2.0.0");
    (done.status == 0 ? installed : refused)++;
  }
  racing = false;
  racer.join();
  std::printf("%d swaps; %d installs went through, %d were refused\n", swaps.load(), installed, refused);

  EXPECT_GT(swaps.load(), kRounds);
  EXPECT_TRUE(testing::snapshotTree(decoys) == decoysBefore)
      << "the decoy changed: " << testing::runBundle(decoys / "Halvex");
  EXPECT_EQ(testing::listDirectory(base_->path()), "apps, decoys, link");
  EXPECT_TRUE(fs::is_symlink(parentLink));
  // The bundle's folder may end up under the link's name when an install exchanged the link away: what
  // matters is that both names hold a bundle or a link, and nothing else was left.
  const std::string listing = testing::listDirectoryShowingKept(apps_);
  EXPECT_TRUE(listing == "<kept>, Halvex, link" || listing == "Halvex, link") << listing;
  const std::string runs = testing::runBundle(bundle_);
  EXPECT_TRUE(runs == "halvex 2.0.0" || runs == "halvex " + std::string(settings::kVersion)) << runs;
  for (const auto& entry : fs::recursive_directory_iterator(apps_)) {
    struct stat info {};
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << entry.path();
  }
}

}  // namespace
}  // namespace halvex::updater

namespace halvex::updater {
namespace {

TEST_F(BundleSwapHelper, rolls_back_or_drops_the_one_bundle_it_kept_once) {
  struct Case {
    const char* request;
    std::string runsAfter;
  };
  const Case cases[] = {
      {"--roll-back", "halvex " + std::string(settings::kVersion)},
      {"--drop-previous", "halvex 2.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    layOut();
    auto installed = run(releaseArchive("2.0.0", "2.0.0"), "timestamp:1\tversion:2.0.0");
    ASSERT_EQ(installed.status, 0) << installed.output;
    // Every real release carries its helper; the test's archive does not.
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, bundle_ / kBundleSwapHelperName);

    auto done = run("", "", {c.request});
    ASSERT_EQ(done.status, 0) << done.output;
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
    EXPECT_EQ(testing::runBundle(bundle_), c.runsAfter);
    if (std::string_view(c.request) == "--roll-back") {
      EXPECT_EQ(testing::snapshotTree(bundle_), original_);
    }

    // Nothing is kept any more: a second request finds nothing to act on.
    const auto after = testing::snapshotTree(bundle_);
    auto again = run("", "", {c.request});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "halvex-bundle-swap: no previous version is kept beside the bundle\n");
    EXPECT_EQ(testing::snapshotTree(bundle_), after);
  }
}

TEST_F(BundleSwapHelper, a_roll_back_swaps_in_no_folder_but_the_one_root_kept) {
  // A folder with a kept name that root did not make, or two of them, is refused, and nothing moves.
  const auto keptFolder = [](BundleSwapHelper& t, const char* name, uid_t owner) {
    const fs::path folder = t.apps_ / name;
    fs::create_directories(folder);
    testing::makeBundle(folder / "previous_app", "0.1.0");
    ASSERT_EQ(lchown(folder.c_str(), owner, owner), 0);
  };
  struct Case {
    const char* name;
    std::function<void(BundleSwapHelper&)> prepare;
    std::string error;
  };
  const Case cases[] = {
      {"nothing kept", [](BundleSwapHelper&) {}, "no previous version is kept beside the bundle"},
      {"another user's folder",
       [&](BundleSwapHelper& t) { keptFolder(t, "bridge_previous_appAAAAAA", 65534); },
       "no previous version is kept beside the bundle"},
      {"root's, but no bundle",
       [&](BundleSwapHelper& t) {
         keptFolder(t, "bridge_previous_appAAAAAA", 0);
         fs::remove(t.apps_ / "bridge_previous_appAAAAAA" / "previous_app" / ".halvex-bundle");
       },
       "the kept previous version is no bundle"},
      {"two of root's",
       [&](BundleSwapHelper& t) {
         keptFolder(t, "bridge_previous_appAAAAAA", 0);
         keptFolder(t, "bridge_previous_appBBBBBB", 0);
       },
       "more than one previous version is kept beside the bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layOut();
    c.prepare(*this);
    const auto before = testing::snapshotTree(apps_);
    auto done = run("", "", {"--roll-back"});
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.output, "halvex-bundle-swap: " + c.error + "\n");
    EXPECT_EQ(testing::snapshotTree(apps_), before);
  }
}

}  // namespace
}  // namespace halvex::updater
