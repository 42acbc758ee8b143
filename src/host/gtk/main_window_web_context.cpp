// The web view and what it runs with: its persistent or private data store, the certificate trusted for the
// service host, its settings and the scripts injected into every page.
#include <string>
#include <string_view>

#include "halvex/build_settings.h"
#include "host/gtk/main_window.h"
#include "host/gtk/spell_checking.h"
#include "host/response_rules.h"
#include "ipc/page_scripts.h"

namespace halvex::host::gtk {

using gtk_shared::BoxedPtr;
using gtk_shared::GCharPtr;
using gtk_shared::GErrorPtr;
using gtk_shared::GObjectPtr;

namespace {

std::string userDirectory(const char* base, const std::string& appId) {
  GCharPtr path(g_build_filename(base, appId.c_str(), nullptr));
  return path.get();
}

GdkRGBA toGdk(const Rgba& color) {
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

}  // namespace

Result<void> GtkMainWindow::buildWebView(const AppIdentity& identity, bool sandboxed) {
  const WindowOptions& options = params_.window;

  // The persistent store lives under the user's data directory, named by the application id. WebKit keeps
  // cookies only in memory unless the cookie manager is given a file of its own.
  GObjectPtr<WebKitWebsiteDataManager> data;
  if (options.incognito) {
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    std::string dataDir = userDirectory(g_get_user_data_dir(), identity.id);
    std::string cacheDir = userDirectory(g_get_user_cache_dir(), identity.id);
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
    GCharPtr cookies(g_build_filename(dataDir.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  context_ =
      GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
  confineWebProcesses(sandboxed);

  // The builder may name one extra certificate, trusted for the service host only (demo and test builds).
  if (!settings::kTrustedCert.empty()) {
    std::string path(settings::kTrustedCert);
    GErrorPtr error;
    auto cert =
        GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(path.c_str(), error.out()));
    if (!cert) return fail("cannot read the trusted certificate " + path + ": " + error.message());
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert.get(),
                                                      certificateHost(settings::kServiceHost).c_str());
  }

  g_signal_connect(context_.get(), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     // Nothing in this application saves files from the web: every download is stopped
                     // before it writes a byte.
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  spelling_ = std::make_unique<SpellChecking>(context_.get());

  contentManager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());

  auto owned = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = owned.get();
  webkit_settings_set_enable_javascript_markup(settings, !options.javascriptDisabled);
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", contentManager_.get(), "settings", settings,
                                       nullptr));

  GdkRGBA background = options.transparent       ? GdkRGBA{0, 0, 0, 0}
                       : options.backgroundColor ? toGdk(*options.backgroundColor)
                                                 : GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view_, &background);

  if (params_.bridge) {
    if (auto connected = connectBridgeScheme(); !connected) return connected.error();
  }
  addUserScripts();
  return {};
}

void GtkMainWindow::addUserScripts() {
  auto add = [this](const std::string& source, bool mainFrameOnly) {
    BoxedPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(),
        mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(contentManager_.get(), script.get());
  };
  std::string_view shim = ipc::ipcShimScript();
  if (params_.bridge) add(std::string(shim), true);
  for (const auto& script : params_.scripts) {
    // The bridge's own list starts with the same shim; a second copy would throw on redefining window.ipc.
    if (params_.bridge && script.source == shim) continue;
    add(script.source, script.mainFrameOnly);
  }
}

}  // namespace halvex::host::gtk
