#include "app/policy/service_host.h"

#include <string>

namespace halvex::policy {

Result<url::Url> serviceUrl(std::string_view serviceHost, std::string_view path) {
  auto parsed = url::parse("https://" + std::string(serviceHost) + std::string(path));
  // The host must stand alone: "" would parse as the host "app", and a "/", "?", "#" or "@" inside it would
  // move part of it into another component and widen or shift every URL and pattern built from it.
  if (!parsed || parsed->pathname() != path || parsed->query() || parsed->fragment() ||
      !parsed->username().empty() || !parsed->password().empty()) {
    return fail("the service host `" + std::string(serviceHost) + "` does not make a valid https URL" +
                (parsed ? std::string() : ": " + parsed.error().message));
  }
  return parsed;
}

}  // namespace halvex::policy
