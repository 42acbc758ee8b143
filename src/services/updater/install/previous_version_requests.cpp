/*
 * Carries out a request about the kept previous version as a chain: find the running executable,
 * open its bundle, find the kept bundle beside it, then roll back or remove. The first step that
 * fails prints its message and ends the chain with status 1.
 */
#include "services/updater/install/previous_version_requests.h"

#include <cstdio>
#include <string>

#include "services/updater/install/kept_bundle.h"
#include "services/updater/install/own_bundle.h"

namespace halvex::updater {
namespace {

int failWith(const std::string& message) {
  std::fprintf(stderr, "halvex-bundle-swap: %s\n", message.c_str());
  return 1;
}

}  // namespace

bool isPreviousVersionRequest(std::string_view argument) {
  return argument == kRollBackRequest || argument == kDropPreviousRequest;
}

int runPreviousVersionRequest(std::string_view request) {
  auto executable = runningExecutable();
  if (!executable) return failWith(executable.error().message);
  auto bundle = openOwnBundle(*executable);
  if (!bundle) return failWith(bundle.error().message);
  auto kept = findKeptBundle(bundle->parent.get());
  if (!kept) return failWith(kept.error().message);
  // Anything other than the roll-back request lands in the removal branch, so callers must filter
  // with isPreviousVersionRequest first.
  Result<void> done = request == kRollBackRequest
                          ? rollBackKeptBundle(bundle->parent.get(), bundle->name, *kept)
                          : removeKeptBundle(bundle->parent.get(), std::move(kept).value());
  if (!done) return failWith(done.error().message);
  return 0;
}

}  // namespace halvex::updater
