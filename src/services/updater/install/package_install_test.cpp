// The root helper's package install, as pkexec starts it for a bundle the Debian package installed: the
// test build of the real helper in a bundle carrying the package marker, laid out where only root may write,
// handed small packages that dpkg-deb builds here. Each refusal leaves the bundle, the folder around it and
// dpkg's database as they were. None of these cases may get as far as installing: a package that apt did
// install would be purged at the end, but the machine's package state is no test's to change.
#include "services/updater/install/package_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "halvex/build_settings.h"
#include "services/updater/install/helper_archive_stream.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/install/system_program.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/helper_run.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

using testing::HelperRun;

// What a package of these tests holds and says about itself.
struct PackageSpec {
  std::string name = "halvex";
  std::string version = "2.0.0";
  std::string architecture;       // empty: this machine's
  std::string printed = "2.0.0";  // what its executable answers to --version
  bool atTheBundle = true;        // its bundle sits where the installed one does
  std::string depends;            // its Depends field; empty: none
};

std::string run(const std::vector<std::string>& command) {
  auto done = runSystemProgram(command, packageManagerEnvironment());
  return done.ok() && done->status == 0 ? firstLineOf(done->out) : std::string();
}

std::string machineArchitecture() {
  return run({std::string(kDpkg), "--print-architecture"});
}

bool halvexInstalled() {
  auto done =
      runSystemProgram({"/usr/bin/dpkg-query", "--show", "--showformat=${db:Status-Status}", "halvex"},
                       packageManagerEnvironment());
  return done.ok() && done->status == 0 && done->out == "installed";
}

// Holds dpkg's front-end lock, as apt or another package manager run does, from a process of its own (a
// lock of this process would not show to F_GETLK here).
class DpkgLockHolder {
 public:
  DpkgLockHolder() {
    base::Pipe ready;
    if (!base::makePipe(ready)) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open("/var/lib/dpkg/lock-frontend", O_RDWR | O_CREAT | O_CLOEXEC, 0640);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      char answer = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)!write(ready.write.get(), &answer, 1);
      for (;;) pause();
    }
    ready.write.reset();
    char answer = 'n';
    held_ = read(ready.read.get(), &answer, 1) == 1 && answer == 'y';
  }
  ~DpkgLockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  DpkgLockHolder(const DpkgLockHolder&) = delete;
  DpkgLockHolder& operator=(const DpkgLockHolder&) = delete;

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// These cases share the machine's dpkg (its database and its lock) with each other, whichever test process
// runs them: each holds this lock from its set-up to its tear-down.
class PackageCasesLock {
 public:
  PackageCasesLock()
      : fd_(open("/run/lock/halvex-package-install-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.valid()) (void)flock(fd_.get(), LOCK_EX);
  }

 private:
  base::UniqueFd fd_;
};

class PackageInstall : public ::testing::Test {
 public:
  void SetUp() override {
    HALVEX_REQUIRE_ROOT_CASES();
    lock_ = std::make_unique<PackageCasesLock>();
    if (!fs::exists(kDpkgDeb) || !fs::exists(kAptGet)) {
      HALVEX_CANNOT_RUN_HERE("dpkg-deb and apt-get are needed");
      return;
    }
    // A halvex package already installed is someone's: a case that went wrong must not touch it.
    if (halvexInstalled()) {
      HALVEX_CANNOT_RUN_HERE("a halvex package is installed on this machine");
      return;
    }
    noPackageBefore_ = true;
    machine_ = machineArchitecture();
    ASSERT_FALSE(machine_.empty());
    layOut(true);
  }

  void TearDown() override {
    // Only a package that a case installed is purged, never one that was there before.
    if (noPackageBefore_ && halvexInstalled()) {
      (void)runSystemProgram({std::string(kDpkg), "--purge", "halvex"}, packageManagerEnvironment());
      ADD_FAILURE() << "a case installed the halvex package; it was purged";
    }
  }

  // A fresh installed bundle of this build's version with the helper in it, alone in its folder, and the
  // package marker when `packaged`.
  void layOut(bool packaged) {
    base_.reset();
    base_ = std::make_unique<testing::TempDir>(testing::kRootOnlyBase);
    apps_ = base_->path() / "apps";
    bundle_ = apps_ / "Halvex";
    fs::create_directories(apps_);
    testing::makeBundle(bundle_, settings::kVersion);
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, bundle_ / kBundleSwapHelperName);
    if (packaged) testing::writeFile(bundle_ / ".halvex-package", bundle_.string() + "\n");
    original_ = testing::snapshotTree(bundle_);
  }

  // A .deb built by dpkg-deb from the default PackageSpec with `change` made to it.
  std::string package(const std::function<void(PackageSpec&)>& change = {}) const {
    PackageSpec spec;
    if (change) change(spec);
    const fs::path root = work_.path() / "package";
    fs::remove_all(root);
    const fs::path bundle = root / (spec.atTheBundle ? bundle_ : apps_ / "Elsewhere").relative_path();
    fs::create_directories(root / "DEBIAN");
    fs::create_directories(bundle);
    testing::writeFile(root / "DEBIAN/control",
                       "Package: " + spec.name + "\nVersion: " + spec.version +
                           "\nArchitecture: " + (spec.architecture.empty() ? machine_ : spec.architecture) +
                           "\nMaintainer: Halvex <desktop@halvexre.com>\nDescription: test package\n" +
                           (spec.depends.empty() ? "" : "Depends: " + spec.depends + "\n"));
    testing::writeFile(bundle / "halvex", "#!/bin/sh\necho " + spec.printed + "\n");
    fs::permissions(bundle / "halvex", fs::perms(0755));
    testing::writeFile(bundle / ".halvex-bundle", "bundle\n");
    testing::writeFile(bundle / ".halvex-package", bundle_.string() + "\n");
    const fs::path deb = work_.path() / "package.deb";
    testing::runOrDie("dpkg-deb -Znone --root-owner-group --build '" + root.string() + "' '" + deb.string() +
                      "' >/dev/null");
    return testing::readFile(deb);
  }

  // Signs `bytes` with `comment` and runs the helper with `arguments`, "SIGNATURE" standing for the
  // signature, the bytes on its standard input after their length.
  HelperRun runHelper(const std::string& bytes, const std::string& comment,
                      const std::vector<std::string>& arguments) const {
    const fs::path file = work_.path() / "update";
    testing::writeFile(file, bytes);
    const std::string signature = keys_.sign(file, comment);
    // As the application sends it (helper_archive_stream.h): the length, then the bytes.
    const auto length = encodeArchiveLength(bytes.size());
    const fs::path input = work_.path() / "stdin";
    testing::writeFile(input, std::string(length.begin(), length.end()) + bytes);
    std::vector<std::string> args = {(bundle_ / kBundleSwapHelperName).string()};
    for (const std::string& argument : arguments)
      args.push_back(argument == "SIGNATURE" ? signature : argument);
    const base::UniqueFd inputFd(open(input.c_str(), O_RDONLY | O_CLOEXEC));
    return testing::runHelperProgram(
        std::move(args),
        {"HALVEX_TEST_UPDATER_PUBKEY=" + keys_.pubkeyBase64(), "PKEXEC_UID=65534",
         "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HALVEX_TEST_DPKG_LOCK_TIMEOUT=1"},
        inputFd.get(), work_.path() / "stderr");
  }

  std::unique_ptr<PackageCasesLock> lock_;
  std::string machine_;
  bool noPackageBefore_ = false;
  std::unique_ptr<testing::TempDir> base_;
  fs::path apps_;
  fs::path bundle_;
  std::map<std::string, std::string> original_;
  testing::TempDir work_;
  testing::MinisignKeys keys_{work_.path()};
};

TEST_F(PackageInstall, refuses_before_changing_anything) {
  const std::string own(settings::kVersion);
  const std::string otherArchitecture = machine_ == "arm64" ? "amd64" : "arm64";
  const std::string signedGood = "timestamp:1\tfile:halvex_2.0.0.deb\tversion:2.0.0";
  const std::vector<std::string> asPackage = {"--deb", "2.0.0", "SIGNATURE"};
  struct Case {
    const char* name;
    std::function<std::string(PackageInstall&)> update;  // the bytes sent
    std::string comment;
    std::vector<std::string> arguments;
    std::string error;  // the line on standard error, after the program's name; BUNDLE: the bundle's path
    bool packaged = true;
  };
  const Case cases[] = {
      {"another package's name", [](auto& t) { return t.package([](auto& p) { p.name = "halvex-tools"; }); },
       signedGood, asPackage, "the update is the package halvex-tools, not halvex"},
      {"a version other than the signed one",
       [](auto& t) { return t.package([](auto& p) { p.version = "2.0.1"; }); }, signedGood, asPackage,
       "the package's version is 2.0.1, not the signed 2.0.0"},
      {"another architecture",
       [&](auto& t) { return t.package([&](auto& p) { p.architecture = otherArchitecture; }); }, signedGood,
       asPackage, "the package is built for " + otherArchitecture + ", not for this machine's " + machine_},
      {"a release archive instead of a .deb", [](auto&) { return testing::bundleArchive("Halvex", "2.0.0"); },
       signedGood, asPackage, "the update is not a .deb package"},
      {"a signed version not newer than its own",
       [&](auto& t) { return t.package([&](auto& p) { p.version = p.printed = own; }); },
       "timestamp:1\tversion:" + own,
       {"--deb", own, "SIGNATURE"},
       "the release " + own + " is not newer than the installed " + own},
      {"a package that puts its bundle elsewhere",
       [](auto& t) { return t.package([](auto& p) { p.atTheBundle = false; }); }, signedGood, asPackage,
       "the package does not install BUNDLE"},
      {"an executable that names another version",
       [](auto& t) { return t.package([](auto& p) { p.printed = "2.0.1"; }); }, signedGood, asPackage,
       "the new version names itself 2.0.1, not 2.0.0"},
      {"a bundle no package installed", [](auto& t) { return t.package(); }, signedGood, asPackage,
       "BUNDLE was not installed by the Debian package", false},
      {"a bundle swap asked for a package's bundle",
       [](auto&) { return testing::bundleArchive("Halvex", "2.0.0"); },
       signedGood,
       {"2.0.0", "SIGNATURE"},
       "BUNDLE belongs to the Debian package: it is updated with a package, never swapped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layOut(c.packaged);
    auto done = runHelper(c.update(*this), c.comment, c.arguments);
    std::string expected = c.error;
    if (auto at = expected.find("BUNDLE"); at != std::string::npos) expected.replace(at, 6, bundle_.string());
    EXPECT_EQ(done.status, 1) << done.output;
    EXPECT_EQ(done.output, "halvex-bundle-swap: " + expected + "\n");
    EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
    EXPECT_FALSE(halvexInstalled());
  }
}

TEST_F(PackageInstall, another_package_manager_run_holding_dpkg_s_lock_ends_the_attempt) {
  const std::string good = package();
  DpkgLockHolder lock;
  ASSERT_TRUE(lock.held()) << "could not take dpkg's front-end lock";
  auto done = runHelper(good, "timestamp:1\tversion:2.0.0", {"--deb", "2.0.0", "SIGNATURE"});
  EXPECT_EQ(done.status, 1) << done.output;
  EXPECT_TRUE(
      done.output.starts_with("halvex-bundle-swap: another package manager run is in progress, nothing "
                              "was installed: Could not get lock /var/lib/dpkg/lock-frontend. It is "
                              "held by process " +
                              std::to_string(lock.pid())))
      << done.output;
  EXPECT_EQ(std::count(done.output.begin(), done.output.end(), '\n'), 1) << done.output;
  EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  EXPECT_FALSE(halvexInstalled());
}

// apt resolves the package's dependencies before dpkg changes anything: one it cannot satisfy ends the
// install there.
TEST_F(PackageInstall, a_package_apt_cannot_install_changes_nothing) {
  const std::string unsatisfiable = package([](auto& p) { p.depends = "halvex-test-no-such-package"; });
  auto done = runHelper(unsatisfiable, "timestamp:1\tversion:2.0.0", {"--deb", "2.0.0", "SIGNATURE"});
  EXPECT_EQ(done.status, 1) << done.output;
  EXPECT_TRUE(done.output.starts_with("halvex-bundle-swap: apt-get could not install the package: "))
      << done.output;
  EXPECT_NE(done.output.find("(halvex : Depends: halvex-test-no-such-package but it is not installable)"),
            std::string::npos)
      << done.output;
  EXPECT_EQ(std::count(done.output.begin(), done.output.end(), '\n'), 1) << done.output;
  EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  EXPECT_FALSE(halvexInstalled());
}

}  // namespace
}  // namespace halvex::updater
