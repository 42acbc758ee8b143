// The desktop's proxy settings through GIO's default proxy resolver: the one the web view's network stack
// asks too. It reads the GNOME proxy settings under a GNOME desktop, and otherwise libproxy's sources (the
// environment, proxy auto-configuration).
#include <gio/gio.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gtk_shared/glib_owners.h"
#include "services/updater/feed/proxy.h"

namespace halvex::updater {
namespace {

class GioProxyResolver final : public ProxyResolver {
 public:
  // The default resolver is made here, on the main thread, so that the settings it watches deliver their
  // changes to the main loop; the lookups then run on the update task's thread.
  GioProxyResolver()
      : resolver_(gtk_shared::GObjectPtr<GProxyResolver>::retain(g_proxy_resolver_get_default())) {}

  Result<std::vector<std::string>> lookup(const std::string& url) const override {
    gtk_shared::GErrorPtr error;
    const gtk_shared::GStrvPtr answers(
        g_proxy_resolver_lookup(resolver_.get(), url.c_str(), nullptr, error.out()));
    if (!answers) return fail(error ? error.message() : "no answer");
    try {
      std::vector<std::string> list;
      for (gchar** answer = answers.get(); *answer != nullptr; ++answer) list.emplace_back(*answer);
      return list;
    } catch (const std::bad_alloc&) {
      return fail("not enough memory for the proxy settings");
    }
  }

 private:
  gtk_shared::GObjectPtr<GProxyResolver> resolver_;
};

}  // namespace

std::shared_ptr<const ProxyResolver> createSystemProxyResolver() {
  return std::make_shared<GioProxyResolver>();
}

}  // namespace halvex::updater
