// The bridge's two ways in: requests on the "ipc" URI scheme and texts posted to the "ipc" message handler.
#include <libsoup/soup.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "base/c_boundary.h"
#include "host/gtk/bridge_port.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/main_window.h"
#include "host/gtk/signal_trampoline.h"
#include "ipc/bridge.h"
#include "ipc/input_limits.h"

namespace halvex::host::gtk {

using gtk_shared::BoxedPtr;
using gtk_shared::GObjectPtr;

namespace {

// The body, read only as far as the cap: a larger one is refused without being held in memory.
Result<std::string> readBody(GInputStream* stream) {
  if (!stream) return std::string();
  return ipc::readBounded(
      [stream](char* buffer, std::size_t size) -> std::ptrdiff_t {
        return g_input_stream_read(stream, buffer, size, nullptr, nullptr);
      },
      ipc::kMaxRequestBodyBytes);
}

// The headers, unless they and the path are over the cap together: counted before anything is copied.
std::optional<ipc::Headers> requestHeaders(WebKitURISchemeRequest* request, std::size_t pathBytes) {
  ipc::Headers headers;
  SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup) return headers;
  std::size_t total = pathBytes;
  SoupMessageHeadersIter it;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&it, soup);
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    total += std::strlen(name) + std::strlen(value);
    if (total > ipc::kMaxRequestHeadBytes) return std::nullopt;
  }
  soup_message_headers_iter_init(&it, soup);
  while (soup_message_headers_iter_next(&it, &name, &value)) headers.add(name, value);
  return headers;
}

// Main thread. Finishing after the web view is gone is harmless: WebKit drops the answer.
void finish(WebKitURISchemeRequest* request, ipc::SchemeResponse response) {
  // The stream reads the body where it lies: a large answer (a parked channel payload) is not copied again.
  auto size = static_cast<gint64>(response.body.size());
  auto* body = new std::string(std::move(response.body));
  auto* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto answer =
      GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.entries())
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// The page's fetch fails as a network error, which its call reports.
void finishWithError(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request could not be handled");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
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
  connectSignal<"script-message-received::ipc", &GtkMainWindow::onScriptMessage, WebKitJavascriptResult*>(
      contentManager_.get(), this);
  return {};
}

namespace {

// Everything the bridge needs from the request, or the reason it is refused.
ipc::SchemeRequest readSchemeRequest(WebKitURISchemeRequest* request) {
  ipc::SchemeRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path) path = "/";
  std::optional<ipc::Headers> headers = requestHeaders(request, std::strlen(path));
  if (!headers) {
    call.refusal = ipc::requestHeadTooLarge();
  } else {
    call.path = path;
    call.headers = std::move(*headers);
    auto body = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    Result<std::string> read = readBody(body.get());
    if (read) {
      call.body = std::move(*read);
    } else {
      call.refusal = read.error().message;
    }
  }
  return call;
}

}  // namespace

void GtkMainWindow::onSchemeRequest(WebKitURISchemeRequest* request) {
  // The request is finished later, possibly after this window is gone: the completion keeps it alive. It is
  // finished exactly once, by the bridge's answer or, when reading or handing it on fails, as an error.
  // Unanswered, a request would keep the page's call waiting for ever.
  std::shared_ptr<std::atomic<bool>> answered;
  const bool handed = base::guarded("the ipc scheme handler", false, [&] {
    auto held = std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                        [](WebKitURISchemeRequest* r) { g_object_unref(r); });
    answered = std::make_shared<std::atomic<bool>>(false);
    ipc::SchemeCompletion complete = [held, answered](ipc::SchemeResponse response) {
      if (answered->exchange(true)) return;
      if (onMainThread()) {
        finish(held.get(), std::move(response));
      } else {
        postToMainThread(
            [held, response = std::move(response)]() mutable { finish(held.get(), std::move(response)); });
      }
    };
    params_.bridge->onSchemeRequest(port_, readSchemeRequest(request), std::move(complete));
    return true;
  });
  if (!handed && !(answered && answered->exchange(true))) finishWithError(request);
}

void GtkMainWindow::onScriptMessage(WebKitJavascriptResult* message) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  // Calls are texts; anything else would only become one by the engine's own conversion to a string.
  if (!jsc_value_is_string(value)) return;
  // The engine does not say which frame posted: the committed document's URL is the only origin there is.
  ipc::ScriptMessage posted{"", committed_.url()};
  // The length counts UTF-16 units and costs no copy. Each unit takes at least one byte in UTF-8, so a
  // text of more units than the cap is over it; any other is copied (at most three bytes a unit) and the
  // bridge checks its exact size.
  auto length = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get()) ||
      jsc_value_to_double(length.get()) > static_cast<double>(ipc::kMaxPostedMessageBytes)) {
    posted.tooLarge = true;
  } else if (BoxedPtr<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(value)); bytes.get()) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    posted.text.assign(data ? data : "", size);
  }
  params_.bridge->onScriptMessage(port_, posted);
}

}  // namespace halvex::host::gtk
