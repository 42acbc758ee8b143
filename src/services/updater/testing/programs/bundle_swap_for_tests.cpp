// The privileged install helper for tests: the same work, but the release key comes from the environment
// (HALVEX_TEST_UPDATER_PUBKEY), since the tests sign with keys they make at run time. Never installed.
#include <unistd.h>

#include <cstdlib>

#include "halvex/build_settings.h"
#include "services/updater/install/bundle_swap_helper.h"

int main(int argc, char** argv) {
  const char* key = std::getenv("HALVEX_TEST_UPDATER_PUBKEY");
  return halvex::updater::runBundleSwapHelper(argc, argv, STDIN_FILENO,
                                              {key != nullptr ? key : "", halvex::settings::kVersion});
}
