// The desktop's proxy settings through GIO's default proxy resolver: the one the web view's network stack
// asks too. It reads the GNOME proxy settings under a GNOME desktop, and otherwise libproxy's sources (the
// environment, proxy auto-configuration).
#include <gio/gio.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "services/updater/feed/proxy.h"

namespace halvex::updater {
namespace {

struct StrvDeleter {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
using Strv = std::unique_ptr<gchar*, StrvDeleter>;

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

class GioProxyResolver final : public ProxyResolver {
 public:
  // The default resolver is made here, on the main thread, so that the settings it watches deliver their
  // changes to the main loop; the lookups then run on the update task's thread.
  GioProxyResolver() : resolver_(G_PROXY_RESOLVER(g_object_ref(g_proxy_resolver_get_default()))) {}
  ~GioProxyResolver() override { g_object_unref(resolver_); }
  GioProxyResolver(const GioProxyResolver&) = delete;
  GioProxyResolver& operator=(const GioProxyResolver&) = delete;

  Result<std::vector<std::string>> lookup(const std::string& url) const override {
    GError* rawError = nullptr;
    Strv answers(g_proxy_resolver_lookup(resolver_, url.c_str(), nullptr, &rawError));
    ErrorPointer error(rawError);
    if (!answers) return fail(error ? error->message : "no answer");
    try {
      std::vector<std::string> list;
      for (gchar** answer = answers.get(); *answer != nullptr; ++answer) list.emplace_back(*answer);
      return list;
    } catch (const std::bad_alloc&) {
      return fail("not enough memory for the proxy settings");
    }
  }

 private:
  GProxyResolver* resolver_;
};

}  // namespace

std::shared_ptr<const ProxyResolver> createSystemProxyResolver() {
  return std::make_shared<GioProxyResolver>();
}

}  // namespace halvex::updater
