/*
 * Assembles the context in steps that each stop at the first error: configuration, package
 * details, then capability policy. The finished parts are moved into one object, whose lookups
 * hand out views into its own members instead of copies.
 */
#include "app/config/application_context.h"

namespace halvex::app {

ApplicationContext::ApplicationContext(AppConfig config, PackageDetails packageDetails,
                                       std::vector<std::string> pageInterfaceScripts,
                                       policy::CapabilityPolicy capabilityPolicy)
    : config_(std::move(config)),
      packageDetails_(std::move(packageDetails)),
      pageInterfaceScripts_(std::move(pageInterfaceScripts)),
      capabilityPolicy_(std::move(capabilityPolicy)) {}

// No value means the interface is switched off; an empty span means it is on with no scripts. The
// span must not outlive the context.
std::optional<std::span<const std::string>> ApplicationContext::pageInterfaceScripts() const {
  if (!config_.globalPageInterface) return std::nullopt;
  return std::span<const std::string>(pageInterfaceScripts_);
}

const nlohmann::json* ApplicationContext::serviceConfig(std::string_view name) const {
  // The map's std::less<> comparator allows lookup by string_view without building a string.
  // Matching is exact, so "Updater" does not find "updater".
  const auto found = config_.plugins.find(name);
  return found == config_.plugins.end() ? nullptr : &found->second;
}

Result<ApplicationContext> buildApplicationContext(const BuildSettings& settings,
                                                   std::vector<std::string> pageInterfaceScripts,
                                                   PolicyBuilder buildPolicy) {
  auto config = buildAppConfig(settings);
  if (!config) return config.error();
  auto packageDetails = buildPackageDetails();
  if (!packageDetails) return packageDetails.error();
  // The policy gets the same host as the configuration, so both describe one application URL.
  // buildPolicy must not be null.
  auto capabilityPolicy = buildPolicy(settings.serviceHost);
  if (!capabilityPolicy) return fail("invalid capability policy: " + capabilityPolicy.error().message);
  return ApplicationContext(std::move(config).value(), std::move(packageDetails).value(),
                            std::move(pageInterfaceScripts), std::move(capabilityPolicy).value());
}

}  // namespace halvex::app
