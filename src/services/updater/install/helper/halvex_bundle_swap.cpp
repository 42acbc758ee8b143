// halvex-bundle-swap: the privileged install helper, started by pkexec (see privileged_install.h). It trusts
// only releases signed with the key this build was made with, newer than this build.
#include <unistd.h>

#include "halvex/build_settings.h"
#include "services/updater/install/bundle_swap_helper.h"

int main(int argc, char** argv) {
  return halvex::updater::runBundleSwapHelper(argc, argv, STDIN_FILENO,
                                              {halvex::settings::kUpdaterPubkey, halvex::settings::kVersion});
}
