/*
 * Decodes the arguments of the page's event calls and turns each call into a registry update or an
 * emission. Names and targets are checked during decoding, so the handlers use them as they are.
 * Listening and unlistening change the set of listeners that the two emit commands then deliver
 * to.
 */
#include "services/event/commands.h"

#include <cstdint>
#include <string>
#include <utility>

#include "services/event/event_name.h"
#include "services/event/event_scripts.h"

namespace halvex::event {

namespace {

ipc::ArgType<std::string> eventName() {
  return ipc::argType<std::string>("event name", decodeEventName);
}
ipc::ArgType<ListenerTarget> eventTarget() {
  return ipc::argType<ListenerTarget>("event target", decodeListenerTarget);
}

}  // namespace

ipc::ArgFields<ListenArgs> ListenArgs::fields() {
  return {ipc::arg(&ListenArgs::event, "event", eventName()),
          ipc::arg(&ListenArgs::target, "target", eventTarget()), ipc::arg(&ListenArgs::handler, "handler")};
}
ipc::ArgFields<UnlistenArgs> UnlistenArgs::fields() {
  return {ipc::arg(&UnlistenArgs::event, "event", eventName()), ipc::arg(&UnlistenArgs::eventId, "eventId")};
}
ipc::ArgFields<EmitArgs> EmitArgs::fields() {
  return {ipc::arg(&EmitArgs::event, "event", eventName()),
          ipc::optionalArg(&EmitArgs::payload, "payload", "null")};
}
ipc::ArgFields<EmitToArgs> EmitToArgs::fields() {
  return {ipc::arg(&EmitToArgs::target, "target", eventTarget()),
          ipc::arg(&EmitToArgs::event, "event", eventName()),
          ipc::optionalArg(&EmitToArgs::payload, "payload", "null")};
}

void listenCommand(const std::shared_ptr<CommandState>& state, ListenArgs args, ipc::Request request,
                   ipc::Responder responder) {
  const std::uint32_t id = takeEventId();
  // Submitted before the listener is registered, so no emission can find the id in the registry
  // before the page's record of it is on its way. It also reads args.target, which the
  // registration below moves from.
  request.evaluateScript(listenScript(args.event, args.target, args.handler, id));
  // A call that arrives after its page was replaced has nowhere to deliver to; it still gets its id.
  if (request.webview && request.webview->currentPage() == request.webview->page()) {
    state->events->registry()->add(request.webviewLabel, request.webview, args.event,
                                   {id, std::move(args.target)});
  }
  responder.resolve(id);
}

void unlistenCommand(const std::shared_ptr<CommandState>& state, const UnlistenArgs& args,
                     ipc::Request request, ipc::Responder responder) {
  // The label comes from the request, not from the arguments, so a page removes listeners of its
  // own web view only.
  state->events->registry()->remove(request.webviewLabel, args.event, args.eventId);
  responder.resolve(nullptr);
}

void emitCommand(const std::shared_ptr<CommandState>& state, const EmitArgs& args, ipc::Request,
                 ipc::Responder responder) {
  // An absent payload is delivered as JSON null. The name goes to deliver unchecked because
  // decoding the argument has already applied the name rule.
  state->events->deliver(args.event, args.payload.value_or(nullptr), Audience::everyone());
  responder.resolve(nullptr);
}

void emitToCommand(const std::shared_ptr<CommandState>& state, EmitToArgs args, ipc::Request,
                   ipc::Responder responder) {
  // A target of kind AnyLabel with label "main" reaches the Window, Webview and WebviewWindow
  // listeners of "main", and also those of Any.
  state->events->deliver(args.event, args.payload.value_or(nullptr), Audience::to(std::move(args.target)));
  responder.resolve(nullptr);
}

}  // namespace halvex::event
