#include "services/updater/feed/state.h"

#include "services/updater/errors.h"

namespace halvex::updater {

Result<UpdaterState> loadUpdaterState(const nlohmann::json* section, std::string_view trustedCertificateFile,
                                      std::shared_ptr<const ProxyResolver> proxyResolver) {
  auto settings = decodeSettings(section != nullptr ? *section : nlohmann::json());
  if (!settings) return fail(errors::deserializingSettings(settings.error().message));
  UpdaterState state;
  state.settings = std::move(*settings);
  state.trustedCertificateFile = std::string(trustedCertificateFile);
  state.proxyResolver = std::move(proxyResolver);
  return state;
}

}  // namespace halvex::updater
