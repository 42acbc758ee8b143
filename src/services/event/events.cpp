/*
 * Turns a native emission into script evaluations on the main thread. The public emit methods
 * differ only in the audience they build; they meet in emitChecked, which validates the name, and
 * deliver, which asks the registry for the reached listeners and posts one script per web view.
 * Nothing is stored here apart from the shared registry.
 */
#include "services/event/events.h"

#include <utility>

#include "services/event/event_name.h"
#include "services/event/event_scripts.h"

namespace halvex::event {

Result<void> Events::emit(std::string_view name, const nlohmann::json& payload) const {
  return emitChecked(name, payload, Audience::everyone());
}

Result<void> Events::emitTo(const ListenerTarget& target, std::string_view name,
                            const nlohmann::json& payload) const {
  return emitChecked(name, payload, Audience::to(target));
}

Result<void> Events::emitToWindow(std::string_view label, std::string_view name,
                                  const nlohmann::json& payload) const {
  return emitChecked(name, payload, Audience::window(std::string(label)));
}

Result<void> Events::emitToWebview(std::string_view label, std::string_view name,
                                   const nlohmann::json& payload) const {
  return emitChecked(name, payload, Audience::webview(std::string(label)));
}

Result<void> Events::emitChecked(std::string_view name, const nlohmann::json& payload,
                                 const Audience& audience) const {
  // The name is later written unescaped into a script, so it has to be checked before anything
  // reaches deliver.
  if (!isValidEventName(name)) return invalidNativeEventName(name);
  deliver(std::string(name), payload, audience);
  return {};
}

void Events::deliver(const std::string& name, const nlohmann::json& payload, const Audience& audience) const {
  auto deliveries = registry_->collect(name, audience);
  // Serializing the payload is skipped when nobody listens.
  if (deliveries.empty()) return;
  // Invalid UTF-8 in a payload string becomes U+FFFD; the default error handler would throw here.
  // The text is made once and reused for every web view.
  const std::string payloadJson = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (ListenerRegistry::Delivery& delivery : deliveries) {
    // Always through the main loop, even from the main thread: the listen scripts of the same page are
    // queued there too, and a delivery must not overtake the script that defines its listener.
    auto port = delivery.port;
    // The script is built now, on the calling thread, and the task owns both it and a reference to
    // the port, so it depends on nothing local when it runs. The lambda is mutable so that the
    // script can be moved out.
    port->postToMainThread([port, script = deliveryScript(name, payloadJson, delivery.ids)]() mutable {
      port->evaluateScript(std::move(script));
    });
  }
}

bool Events::closeRequestsHeld(std::string_view label) const {
  // Uses targetedBy rather than collect, because a listener with the target "Any" only observes
  // the request and does not hold it.
  return registry_->targetedBy(std::string(kCloseRequested), Audience::window(std::string(label)));
}

}  // namespace halvex::event
