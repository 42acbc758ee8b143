// Making the file system refuse us, as the install tests need it (see the platform notes): dropping the
// capabilities that let root ignore permission bits, and the immutable attribute. Test-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace halvex::updater::testing {

// Runs `body` on a thread of its own that has lost CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER,
// so that root gets EACCES from a directory whose mode forbids writing. Capabilities are per thread:
// the rest of the process keeps them. Call dropFileCapabilities() inside `body` to drop them only from
// some point on; with `dropAtStart` they are dropped before `body` runs.
void runOnThread(const std::function<void()>& body, bool dropAtStart);
void dropFileCapabilities();

// `chattr +i` / `chattr -i`; false when the file system or the caller cannot.
bool setImmutable(const std::filesystem::path& path, bool immutable);

// Where the root helper's tests lay out bundles: every folder from "/" down to it is root's and writable by
// root alone, as the helper requires (the system temporary directory is writable by everyone).
inline constexpr const char* kRootOnlyBase = "/run";

// Why the cases that run the root helper cannot run here (not root, or kRootOnlyBase not root's alone), or
// nothing when they can.
std::optional<std::string> whyRootCasesCannotRun();

}  // namespace halvex::updater::testing

// In a test or its SetUp, when the machine cannot run the test's real case: skips it, saying why, but fails
// it with the reason under CI (the CI variable set), where every case must run.
#define HALVEX_CANNOT_RUN_HERE(why)                                       \
  if (std::getenv("CI") != nullptr) {                                     \
    FAIL() << "CI must run this test, but it cannot run here: " << (why); \
  } else {                                                                \
    GTEST_SKIP() << (why);                                                \
  }

// The same for the cases that run the root helper.
#define HALVEX_REQUIRE_ROOT_CASES()                                     \
  if (auto why = ::halvex::updater::testing::whyRootCasesCannotRun()) { \
    HALVEX_CANNOT_RUN_HERE(*why);                                       \
  }

namespace halvex::updater::testing {}  // namespace halvex::updater::testing
