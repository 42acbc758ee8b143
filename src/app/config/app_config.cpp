#include "app/config/app_config.h"

#include <string>

#include "app/policy/service_host.h"

namespace halvex::app {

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
  config.productName = "Halvex";
  config.version = "1.4.0";
  config.identifier = "com.halvexre.desktop";
  config.frontendUrl = std::move(frontendUrl).value();
  config.windows = {mainWindowRecord()};
  config.globalPageInterface = true;
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  config.bundle.minimumSystemVersion = "10.13";
  config.plugins.emplace("updater", nlohmann::json{
                                        {"endpoints", nlohmann::json::array({endpoint->href()})},
                                        {"pubkey", std::string(settings.updaterPubkey)},
                                        {"windows", {{"installMode", "passive"}}},
                                    });
  return config;
}

Result<PackageDetails> buildPackageDetails() {
  auto version = base::parseVersion("1.4.0");
  if (!version) return fail("invalid package version: " + version.error().message);
  return PackageDetails{"Halvex", std::move(version).value(), "", "Halvex, your business workspace",
                        "halvex-desktop"};
}

}  // namespace halvex::app
