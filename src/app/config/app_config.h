// The built-in configuration: the configuration record and the package details the program carries.
//
// Nothing is read at run time. The two builder's settings (the workspace service host and the update-signing
// public key) come in as parameters, so tests can build the configuration for any host.
// Plain values; safe to share read-only between threads.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/window_record.h"
#include "base/result.h"
#include "base/semver.h"
#include "url/url.h"

namespace halvex::app {

struct PackageDetails {
  std::string name;
  base::Version version;  // the current version for the update comparison
  std::string authors;
  std::string description;
  std::string packageName;
};

struct SecurityConfig {
  std::optional<std::string> contentSecurityPolicy;  // none
  bool freezePrototype = false;                      // the bootstrap leaves Object.prototype alone
};

struct BundleConfig {
  std::vector<std::string> icon;  // packaging icon files, in order
  std::string minimumSystemVersion;
};

struct AppConfig {
  // identity
  std::string productName;
  std::string version;
  std::string identifier;  // reverse-domain application identifier
  // build
  url::Url frontendUrl;  // the application URL: "https://" + service host + "/app"
  // app
  std::vector<WindowRecord> windows;
  bool globalPageInterface = true;
  SecurityConfig security;
  // bundle
  BundleConfig bundle;
  // Per-service settings, by service name; each service decodes its own value.
  std::map<std::string, nlohmann::json, std::less<>> plugins;
};

struct BuildSettings {
  std::string_view serviceHost;    // host with an optional ":port"
  std::string_view updaterPubkey;  // base64 of a minisign public-key file
};

// The main window: the defaults except title "Halvex", 1360 × 860, at least 800 × 600, opaque white.
WindowRecord mainWindowRecord();

// Fails when the service host does not make a valid https URL (a mistake in the build's settings).
Result<AppConfig> buildAppConfig(const BuildSettings& settings);

// The version text is a constant that always parses; a failure is a programming error, reported as an Error
// so that the context build can stop the program the documented way.
Result<PackageDetails> buildPackageDetails();

}  // namespace halvex::app
