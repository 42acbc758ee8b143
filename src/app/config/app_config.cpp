/*
 * Turns the two build settings and the compiled-in constants into the configuration and package
 * details. Both service URLs are made first, so a bad host returns its error before any
 * configuration is filled in.
 */
#include "app/config/app_config.h"

#include <string>

#include "app/policy/service_host.h"
#include "halvex/build_settings.h"

namespace halvex::app {

// Fields not set here, such as the label, keep the WindowRecord defaults. ApplicationContext's
// main-window test resets exactly these six, so setting another to a non-default value makes it
// fail.
WindowRecord mainWindowRecord() {
  WindowRecord main;
  main.title = "Halvex";
  main.width = 1360;
  main.height = 860;
  main.minWidth = 800;
  main.minHeight = 600;
  main.backgroundColor = Color{255, 255, 255, 255};
  return main;
}

Result<AppConfig> buildAppConfig(const BuildSettings& settings) {
  auto frontendUrl = policy::serviceUrl(settings.serviceHost, "/app");
  if (!frontendUrl) return frontendUrl.error();
  auto endpoint = policy::serviceUrl(settings.serviceHost, "/downloads/latest.json");
  if (!endpoint) return endpoint.error();

  AppConfig config;
  config.productName = std::string(settings::kProductName);
  config.version = std::string(settings::kVersion);
  config.identifier = std::string(settings::kIdentifier);
  config.frontendUrl = std::move(frontendUrl).value();
  config.windows = {mainWindowRecord()};
  config.globalPageInterface = true;
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  config.bundle.minimumSystemVersion = "10.13";
  // The key is the exact name that serviceConfig() looks up. The public key is copied as text and
  // not decoded here, so a malformed one does not fail this function.
  config.plugins.emplace("updater", nlohmann::json{
                                        {"endpoints", nlohmann::json::array({endpoint->href()})},
                                        {"pubkey", std::string(settings.updaterPubkey)},
                                        // The release tool always signs the version; an archive
                                        // signed without one could be any older release.
                                        {"requireSignedVersion", true},
                                        {"windows", {{"installMode", "passive"}}},
                                    });
  return config;
}

Result<PackageDetails> buildPackageDetails() {
  auto version = base::parseVersion(settings::kVersion);
  if (!version) return fail("invalid package version: " + version.error().message);
  // The values follow the member order of PackageDetails; the third is authors.
  return PackageDetails{std::string(settings::kProductName), std::move(version).value(), "",
                        "Halvex, your business workspace", "halvex-desktop"};
}

}  // namespace halvex::app
