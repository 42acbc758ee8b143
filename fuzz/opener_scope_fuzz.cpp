// The address a page asks the opener to open, exactly as it sends it, against a scope like the ones
// applications grant. Nothing may crash; an address that holds a NUL character is never allowed; and what
// urlToOpen hands to the browser must hold no NUL, be allowed by the scope itself and come back unchanged
// when checked again, since that is the text the browser opens. (The parser percent-encodes a NUL in a path,
// so a text the raw check refuses may still open as its serialisation.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "services/opener/scope.h"

namespace {

using halvex::opener::Scope;
using Json = nlohmann::json;

const Scope& grantedScope() {
  static const Scope scope = [] {
    halvex::services::ScopeValues values;
    values.allow = {Json{{"url", "https://*.example.com/*"}}, Json{{"url", "mailto:*"}},
                    Json{{"url", "https://docs.example.org/help/*"}, {"app", "firefox"}}};
    values.deny = {Json{{"url", "https://*.example.com/admin*"}}};
    auto decoded = halvex::opener::decodeScope(values, {});
    if (!decoded) std::abort();
    return *decoded;
  }();
  return scope;
}

void check(std::string_view url, const std::optional<std::string>& with) {
  const Scope& scope = grantedScope();
  const bool allowed = halvex::opener::urlAllowed(scope, url, with);
  const bool hasNul = url.find('\0') != std::string_view::npos;
  if (hasNul && allowed) std::abort();
  auto opened = halvex::opener::urlToOpen(scope, url, with);
  if (!opened) {
    if (opened.error().message.empty()) std::abort();
    return;
  }
  if (opened->find('\0') != std::string::npos) std::abort();
  if (!halvex::opener::urlAllowed(scope, *opened, with)) std::abort();
  auto again = halvex::opener::urlToOpen(scope, *opened, with);
  if (!again || *again != *opened) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  check(url, std::nullopt);
  check(url, std::string("firefox"));
  return 0;
}
