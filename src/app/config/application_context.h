// The application context: the built-in configuration, package details, default icon, page-side interface
// scripts and capability policy, assembled once at start-up.
//
// Built by buildApplicationContext() (on the start-up thread with the large stack), then moved to the main
// thread and shared read-only for the rest of the process: every accessor is const and safe from any
// thread without a lock. The capability policy inside has a lock of its own.
//
// The context has no asset store and no application icon: the program carries no pages or images for the
// web view, all content comes from the application URL.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/app_config.h"
#include "app/config/default_icon.h"
#include "app/policy/built_in_policy.h"
#include "app/policy/capability_policy.h"
#include "base/result.h"
#include "url/url.h"

namespace halvex::app {

class ApplicationContext {
 public:
  ApplicationContext(AppConfig config, PackageDetails packageDetails,
                     std::vector<std::string> pageInterfaceScripts,
                     policy::CapabilityPolicy capabilityPolicy);

  const AppConfig& config() const { return config_; }
  const PackageDetails& packageDetails() const { return packageDetails_; }
  Icon defaultWindowIcon() const { return app::defaultWindowIcon(); }
  // The page-side interface scripts in injection order, or none when the global page interface is off.
  std::optional<std::span<const std::string>> pageInterfaceScripts() const;
  // The injection pattern: the page talks to the native side directly, with no isolating frame.
  std::string_view pattern() const { return "brownfield"; }
  const policy::CapabilityPolicy& capabilityPolicy() const { return capabilityPolicy_; }
  // The raw settings under `plugins`[name], or nullptr when there is no such entry. The pointer lives as
  // long as the context.
  const nlohmann::json* serviceConfig(std::string_view name) const;
  // The parsed frontendUrl: pages on its origin are local callers.
  const url::Url& applicationUrl() const { return config_.frontendUrl; }

 private:
  AppConfig config_;
  PackageDetails packageDetails_;
  std::vector<std::string> pageInterfaceScripts_;
  policy::CapabilityPolicy capabilityPolicy_;
};

// Makes the capability policy for a service host.
using PolicyBuilder = Result<policy::CapabilityPolicy> (*)(std::string_view serviceHost);

// Assembles the context for these build settings: configuration, package details, the capability policy for
// the service host, and the page-side interface scripts given (the core bundle, then the services' modules).
// The program uses the built-in policy; test programs may pass one of their own.
// Any failure is a programming or build-settings error; start-up treats it as fatal.
Result<ApplicationContext> buildApplicationContext(const BuildSettings& settings,
                                                   std::vector<std::string> pageInterfaceScripts,
                                                   PolicyBuilder buildPolicy = policy::buildCapabilityPolicy);

}  // namespace halvex::app
