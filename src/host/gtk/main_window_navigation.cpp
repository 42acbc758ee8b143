// What the web view may load and show: navigation and response policy, page-load tracking and the reload
// after a crashed content process.
#include <libsoup/soup.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/c_boundary.h"
#include "host/gtk/bridge_port.h"
#include "host/gtk/main_window.h"
#include "host/gtk/signal_trampoline.h"
#include "host/response_rules.h"
#include "ipc/bridge.h"

namespace halvex::host::gtk {

namespace {

// Content-Disposition "attachment": the server asks for a download even of a type the web view could show.
bool isAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return value && isAttachmentDisposition(value);
}

}  // namespace

void GtkMainWindow::connectPolicies() {
  connectSignal<"load-changed", &GtkMainWindow::onLoadChanged, WebKitLoadEvent>(view_, this);
  connectSignal<"load-failed", &GtkMainWindow::onLoadFailed, WebKitLoadEvent, gchar*, GError*>(view_, this);
  // The address the engine reports may belong to a load that has not committed: CommittedPage sorts it.
  connectSignal<"notify::uri", &GtkMainWindow::onAddressChanged, GParamSpec*>(view_, this);
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     std::optional<gboolean> handled = base::guarded(
                         "decide-policy", std::optional<gboolean>(), [&]() -> std::optional<gboolean> {
                           return static_cast<GtkMainWindow*>(self)->onDecidePolicy(decision, type);
                         });
                     if (handled) return *handled;
                     // Left to WebKit, an undecided navigation would go ahead.
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   this);
  // window.open and target links: no second window exists in this application, so the page gets null.
  g_signal_connect(
      view_, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
      nullptr);
  connectSignal<"web-process-terminated", &GtkMainWindow::onWebProcessTerminated,
                WebKitWebProcessTerminationReason>(view_, this);
  // Unanswered, the request gets WebKit's own chooser.
  connectSignal<"run-file-chooser", &GtkMainWindow::onRunFileChooser, WebKitFileChooserRequest*>(view_, this);
  // Unanswered, the request gets WebKit's default, which denies it.
  connectSignal<"permission-request", &GtkMainWindow::onPermissionRequest, WebKitPermissionRequest*>(view_,
                                                                                                     this);
}

void GtkMainWindow::onLoadChanged(WebKitLoadEvent event) {
  const char* uri = webkit_web_view_get_uri(view_);
  std::string current = uri ? uri : "";
  if (event == WEBKIT_LOAD_STARTED) {
    committed_.loadStarted();
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    // The first commit after a failure is WebKit's error page for it.
    showingErrorPage_ = std::exchange(loadFailed_, false);
    committed_.committed(current);
    spelling_->pageCommitted();
    if (params_.bridge) params_.bridge->onPageCommitted(*port_);
    if (params_.hooks.pageLoad) params_.hooks.pageLoad(PageLoad::Started, current);
    for (const auto& script : pending_.release()) runNow(script);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    committed_.loadEnded();
    spelling_->loadEnded();
    const bool failed = loadFailed_ || showingErrorPage_;
    if (params_.hooks.pageLoad)
      params_.hooks.pageLoad(failed ? PageLoad::Failed : PageLoad::Finished, current);
  }
}

bool GtkMainWindow::onLoadFailed() {
  loadFailed_ = true;
  // WebKit's error page says what went wrong.
  return false;
}

void GtkMainWindow::onAddressChanged() {
  if (const char* uri = webkit_web_view_get_uri(view_)) committed_.addressChanged(uri);
}

bool GtkMainWindow::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (params_.hooks.navigation && !params_.hooks.navigation(uri ? uri : "")) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A link with a target of its own would open a second window; there is none in this application.
      webkit_policy_decision_ignore(decision);
      return true;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A response the web view cannot show, or one the server marks as an attachment, would become a
      // download; nothing is downloaded here, so such a response is dropped and the current page stays.
      // Allowing it would not show nothing: WebKitGTK commits it and shows its bytes as text in place of
      // the page.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response) &&
          !isAttachment(webkit_response_policy_decision_get_response(response))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return true;
    }
  }
  return false;
}

void GtkMainWindow::onWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (!crashGuard_.shouldReload(CrashGuard::Clock::now())) {
    const auto end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                         ? ContentProcessEnd::ExceededMemoryLimit
                         : ContentProcessEnd::Crashed;
    std::fprintf(stderr, "%s\n", crashLoopLine(end).c_str());
    return;
  }
  // Reloading inside the signal would race WebKit's own clean-up of the dead process.
  WebKitWebView* view = view_;
  g_object_ref(view);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        base::guarded("the reload after a crash", [&] { webkit_web_view_reload(WEBKIT_WEB_VIEW(data)); });
        return G_SOURCE_REMOVE;
      },
      view, g_object_unref);
}

}  // namespace halvex::host::gtk
