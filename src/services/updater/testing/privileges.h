// Making the file system refuse us, as the install tests need it (see the platform notes): dropping the
// capabilities that let root ignore permission bits, and the immutable attribute. Test-only.
#pragma once

#include <filesystem>
#include <functional>

namespace halvex::updater::testing {

// Runs `body` on a thread of its own that has lost CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER,
// so that root gets EACCES from a directory whose mode forbids writing. Capabilities are per thread:
// the rest of the process keeps them. Call dropFileCapabilities() inside `body` to drop them only from
// some point on; with `dropAtStart` they are dropped before `body` runs.
void runOnThread(const std::function<void()>& body, bool dropAtStart);
void dropFileCapabilities();

// `chattr +i` / `chattr -i`; false when the file system or the caller cannot.
bool setImmutable(const std::filesystem::path& path, bool immutable);

}  // namespace halvex::updater::testing
