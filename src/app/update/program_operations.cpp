#include "app/update/program_operations.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/update/update_prompt.h"
#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "halvex/build_settings.h"
#include "services/updater/bundle_path.h"
#include "services/updater/install/install.h"
#include "services/updater/install/kept_bundle.h"
#include "services/updater/install/previous_version_requests.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/refused_release.h"

namespace halvex::app::update {
namespace {

// What the install leaves for the restart that follows it: where the previous version waits.
struct Installed {
  std::mutex mutex;
  std::filesystem::path bundle;
  std::string version;
  updater::PreviousVersion previous;
};

std::optional<std::filesystem::path> refusedFile() {
  return updater::refusedReleaseFile(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"),
                                     settings::kIdentifier);
}

// Opens the directory that holds `bundle`, and runs `action` on it with the bundle's name.
Result<void> inBundleParent(
    const std::filesystem::path& bundle,
    const std::function<Result<void>(int parentFd, const std::string& name)>& action) {
  auto real = TRY(updater::checkBundle(bundle));
  base::UniqueFd parent(open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return base::osError(errno);
  return action(parent.get(), real.filename().string());
}

void logLine(std::string_view line) {
  // One call per line, so that lines of other threads never land inside it.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// How the previous version comes back if the new one does not start, and goes once it has.
updater::FirstStartWatch firstStartWatch(const ProgramEnvironment& environment,
                                         const std::shared_ptr<Installed>& installed) {
  using Keeper = updater::PreviousVersion::Keeper;
  updater::FirstStartWatch watch;
  watch.oldVersion = environment.currentVersion.toString();
  watch.newVersion = installed->version;
  watch.refuseRelease = [version = installed->version] {
    auto file = refusedFile();
    if (!file) return;
    if (auto written = updater::refuseRelease(*file, version); !written)
      logLine(failureLine("the release was not marked as refused: " + written.error().message));
  };
  const std::filesystem::path helper = environment.executable.parent_path() / updater::kBundleSwapHelperName;
  switch (installed->previous.keeper) {
    case Keeper::Self:
      watch.rollBack = [installed] {
        return inBundleParent(installed->bundle, [&](int parentFd, const std::string& name) {
          return updater::rollBackKeptBundle(parentFd, name, installed->previous.own);
        });
      };
      watch.dropPrevious = [installed] {
        (void)inBundleParent(installed->bundle, [&](int parentFd, const std::string&) {
          return updater::removeKeptBundle(parentFd, std::move(installed->previous.own));
        });
      };
      break;
    case Keeper::Helper:
      watch.rollBack = [helper] {
        return updater::previousVersionRequestWithPkexec(helper, updater::kRollBackRequest);
      };
      watch.dropPrevious = [helper] {
        (void)updater::previousVersionRequestWithPkexec(helper, updater::kDropPreviousRequest);
      };
      break;
    case Keeper::PackageManager:
      // Only the package manager can go back; the watch reports a failed start and leaves it at that.
      break;
    case Keeper::None:
      // The install could not keep the previous version (see install.h): nothing to swap back.
      watch.rollBack = [] { return Result<void>(fail("the previous version was not kept")); };
      break;
  }
  return watch;
}

}  // namespace

UpdateOperations programOperations(ProgramEnvironment environment) {
  auto shared = std::make_shared<const ProgramEnvironment>(std::move(environment));
  auto installed = std::make_shared<Installed>();
  UpdateOperations operations;
  operations.check = [shared]() -> Result<std::optional<updater::Update>> {
    if (!shared->updaterState) return fail(std::string(kUpdaterNotSetUp));
    auto made =
        TRY(updater::Updater::make(*shared->updaterState, shared->currentVersion, shared->executable));
    auto found = made.check();
    if (!found || !*found) return found;
    // A release that did not start here is not offered again, until a newer one comes.
    auto version = base::parseVersion((*found)->version);
    auto file = refusedFile();
    if (version && file && updater::isRefused(*file, *version)) return std::optional<updater::Update>();
    return found;
  };
  operations.download = [](const updater::Update& update) {
    // Progress is not shown.
    return updater::download(
        update, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
  };
  operations.ask = [shared](const updater::Update& update) -> Result<bool> {
    if (!shared->dialogs) return fail(std::string(kDialogsNotSetUp));
    return shared->dialogs->blockingShow(updatePrompt(update.version, update.currentVersion));
  };
  operations.install = [shared, installed](const updater::Update& update,
                                           std::span<const std::uint8_t> archive) {
    std::lock_guard lock(installed->mutex);
    installed->bundle = update.bundlePath;
    installed->version = update.version;
    return updater::install(update, archive, shared->executable, installed->previous);
  };
  operations.restart = [shared, installed] {
    updater::FirstStartWatch watch;
    {
      std::lock_guard lock(installed->mutex);
      watch = firstStartWatch(*shared, installed);
    }
    updater::restart(*shared->loop, shared->executable, shared->bundleReader.get(), std::move(watch));
  };
  operations.log = logLine;
  return operations;
}

}  // namespace halvex::app::update
