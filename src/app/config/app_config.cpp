#include "app/config/app_config.h"

#include <string>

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

namespace {

// A host that carries anything besides host and port would change which URL the pieces below name, so it is
// refused rather than spliced in: the parsed URL must have exactly the given host and the path asked for.
Result<url::Url> serviceUrl(std::string_view serviceHost, std::string_view path) {
  const std::string text = "https://" + std::string(serviceHost) + std::string(path);
  auto parsed = url::parse(text);
  if (!parsed || parsed->pathname() != path || parsed->query() || parsed->fragment() ||
      !parsed->username().empty() || !parsed->password().empty()) {
    return fail("the service host `" + std::string(serviceHost) + "` does not make a valid https URL");
  }
  return parsed;
}

}  // namespace

Result<AppConfig> buildAppConfig(const BuildSettings& settings) {
  auto frontendUrl = serviceUrl(settings.serviceHost, "/app");
  if (!frontendUrl) return frontendUrl.error();
  auto endpoint = serviceUrl(settings.serviceHost, "/downloads/latest.json");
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
