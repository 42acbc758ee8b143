/*
 * Answers the page's event calls by turning JSON arguments into checked values and handing them to
 * the shared Events object or its registry. Each handler decodes one argument at a time and
 * rejects at the first failure, before anything is recorded or sent. Listeners are filed under the
 * calling web view's label, while an emission can reach listeners in other web views.
 */
#include "services/event/commands.h"

#include <cstdint>
#include <string>
#include <utility>

#include "services/event/event_name.h"
#include "services/event/event_scripts.h"

namespace halvex::event {

void listenCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder) {
  auto event = request.arg<std::string>("event", decodeEventName);
  if (!event) return responder.reject(event.error());
  auto target = request.arg<ListenerTarget>("target", decodeListenerTarget);
  if (!target) return responder.reject(target.error());
  auto handler = request.arg<std::uint32_t>("handler");
  if (!handler) return responder.reject(handler.error());

  // Taken only once all arguments have decoded, so a refused call uses up no id.
  const std::uint32_t id = takeEventId();
  // This must come before the registry entry, which moves `target` away.
  request.evaluateScript(listenScript(*event, *target, *handler, id));
  // A call that arrives after its page was replaced has nowhere to deliver to; it still gets its id.
  if (request.webview && request.webview->currentPage() == request.webview->page()) {
    state->events->registry()->add(request.webviewLabel, request.webview, *event, {id, std::move(*target)});
  }
  responder.resolve(id);
}

void unlistenCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                     ipc::Responder responder) {
  auto event = request.arg<std::string>("event", decodeEventName);
  if (!event) return responder.reject(event.error());
  auto id = request.arg<std::uint32_t>("eventId");
  if (!id) return responder.reject(id.error());
  // Removal needs the caller's label, the event name and the id together. The outcome is not
  // looked at, so an unknown id also answers null.
  state->events->registry()->remove(request.webviewLabel, *event, *id);
  responder.resolve(nullptr);
}

void emitCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder) {
  auto event = request.arg<std::string>("event", decodeEventName);
  if (!event) return responder.reject(event.error());
  auto payload = request.optionalArg<nlohmann::json>("payload");
  if (!payload) return responder.reject(payload.error());
  // An omitted payload is delivered as JSON null.
  state->events->deliver(*event, payload->value_or(nullptr), Audience::everyone());
  responder.resolve(nullptr);
}

void emitToCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder) {
  // Decoded before the event, so a call with both arguments bad reports the target.
  auto target = request.arg<ListenerTarget>("target", decodeListenerTarget);
  if (!target) return responder.reject(target.error());
  auto event = request.arg<std::string>("event", decodeEventName);
  if (!event) return responder.reject(event.error());
  auto payload = request.optionalArg<nlohmann::json>("payload");
  if (!payload) return responder.reject(payload.error());
  state->events->deliver(*event, payload->value_or(nullptr), Audience::to(std::move(*target)));
  responder.resolve(nullptr);
}

}  // namespace halvex::event
