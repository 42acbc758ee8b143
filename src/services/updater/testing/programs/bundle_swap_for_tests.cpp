// The privileged install helper for tests: the same work, but the release key comes from the environment
// (HALVEX_TEST_UPDATER_PUBKEY), since the tests sign with keys they make at run time, and a package install
// waits HALVEX_TEST_DPKG_LOCK_TIMEOUT seconds for dpkg's lock when set. Never installed.
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "halvex/build_settings.h"
#include "services/updater/install/bundle_swap_helper.h"

int main(int argc, char** argv) {
  const char* key = std::getenv("HALVEX_TEST_UPDATER_PUBKEY");
  halvex::updater::HelperBuild build{key != nullptr ? key : "", halvex::settings::kVersion};
  if (const char* timeout = std::getenv("HALVEX_TEST_DPKG_LOCK_TIMEOUT"); timeout != nullptr)
    build.dpkgLockTimeout = std::chrono::seconds(std::atoi(timeout));
  return halvex::updater::runBundleSwapHelper(argc, argv, STDIN_FILENO, build);
}
