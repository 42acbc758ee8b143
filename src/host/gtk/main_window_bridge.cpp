// The bridge's two ways in: requests on the "ipc" URI scheme and texts posted to the "ipc" message handler.
#include <libsoup/soup.h>

#include <memory>
#include <utility>

#include "host/gtk/bridge_port.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/main_window.h"
#include "ipc/bridge.h"

namespace halvex::host::gtk {

namespace {

std::string readAll(GInputStream* stream) {
  std::string body;
  if (!stream) return body;
  guint8 chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
  }
  return body;
}

ipc::Headers requestHeaders(WebKitURISchemeRequest* request) {
  ipc::Headers headers;
  SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup) return headers;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, soup);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&it, &name, &value)) headers.add(name, value);
  return headers;
}

// Main thread. Finishing after the web view is gone is harmless: WebKit drops the answer.
void finish(WebKitURISchemeRequest* request, ipc::SchemeResponse response) {
  auto* bytes = g_bytes_new(response.body.data(), response.body.size());
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.entries())
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace

Result<void> GtkMainWindow::connectBridgeScheme() {
  // The context belongs to this window alone, so the handler's data outlives every request it receives.
  webkit_web_context_register_uri_scheme(
      context_.get(), "ipc",
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<GtkMainWindow*>(self)->onSchemeRequest(request);
      },
      this, nullptr);
  // An https page may fetch only from secure schemes; a "local" scheme would be blocked outright.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context_.get()), "ipc");
  if (!webkit_user_content_manager_register_script_message_handler(contentManager_.get(), "ipc"))
    return fail("the \"ipc\" script message handler could not be registered");
  g_signal_connect(contentManager_.get(), "script-message-received::ipc",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
                     static_cast<GtkMainWindow*>(self)->onScriptMessage(message);
                   }),
                   this);
  return {};
}

void GtkMainWindow::onSchemeRequest(WebKitURISchemeRequest* request) {
  ipc::SchemeRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  call.path = path ? path : "/";
  call.headers = requestHeaders(request);
  auto body = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  call.body = readAll(body.get());

  // The request is finished later, possibly after this window is gone: the completion keeps it alive.
  auto held = std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                      [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  ipc::SchemeCompletion complete = [held](ipc::SchemeResponse response) {
    if (onMainThread()) {
      finish(held.get(), std::move(response));
    } else {
      postToMainThread(
          [held, response = std::move(response)]() mutable { finish(held.get(), std::move(response)); });
    }
  };
  spec_.bridge->onSchemeRequest(port_, std::move(call), std::move(complete));
}

void GtkMainWindow::onScriptMessage(WebKitJavascriptResult* message) {
  // The engine does not say which frame posted: the top-level URL is the only origin there is.
  GCharPtr text(jsc_value_to_string(webkit_javascript_result_get_js_value(message)));
  spec_.bridge->onScriptMessage(port_, ipc::ScriptMessage{text.get() ? text.get() : "", url()});
}

}  // namespace halvex::host::gtk
