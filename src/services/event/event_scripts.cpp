/*
 * Builds the two JavaScript texts that native code evaluates in a page, by plain string
 * concatenation. The listen script fills a registry on window, keyed by event name and then by
 * event id. The delivery script passes one emission, with a list of those ids, to a function found
 * on window. Both are wrapped in a function that runs at once, so no variable of theirs becomes a
 * global of the page.
 */
#include "services/event/event_scripts.h"

namespace halvex::event {
namespace {

constexpr std::string_view kRegistry = "__internal_unstable_listeners_object_id__";
constexpr std::string_view kDeliveryFunction = "__internal_unstable_listeners_function_id__";

}  // namespace

std::string listenScript(std::string_view event, const ListenerTarget& target, std::uint32_t handlerId,
                         std::uint32_t eventId) {
  // The name rule leaves no quote, backslash or line break in `event`, so it is written as is.
  const std::string registry = "window['" + std::string(kRegistry) + "']";
  const std::string name = "'" + std::string(event) + "'";
  std::string script;
  script += "(function () {\n";
  // The outer two levels are created on first use only. Object.defineProperty makes them
  // non-writable and non-configurable, so defining them again with a new object would throw.
  script += "  if (" + registry + " === void 0) {\n";
  script += "    Object.defineProperty(window, '" + std::string(kRegistry) +
            "', { value: Object.create(null) });\n";
  script += "  }\n";
  script += "  if (" + registry + "[" + name + "] === void 0) {\n";
  // The objects have no prototype. An event named "constructor" would otherwise look defined
  // already, through the inherited property.
  script += "    Object.defineProperty(" + registry + ", " + name + ", { value: Object.create(null) });\n";
  script += "  }\n";
  // Unlike the levels above, a single record is configurable, so it can be deleted or redefined
  // later.
  script += "  Object.defineProperty(" + registry + "[" + name + "], " + std::to_string(eventId) +
            ", { value: { target: " + listenerTargetJson(target) +
            ", handlerId: " + std::to_string(handlerId) + " }, configurable: true });\n";
  script += "})()";
  return script;
}

// Event "saved" with payload null and ids 3 and 7 ends in fn({event: 'saved', payload: null},
// [3,7]).
std::string deliveryScript(std::string_view event, std::string_view payloadJson,
                           const std::vector<std::uint32_t>& ids) {
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  std::string script = "(function () { const fn = window['";
  script += kDeliveryFunction;
  // A page that has not defined the function ignores the delivery instead of throwing.
  script += "']; fn && fn({event: '";
  script += event;
  script += "', payload: ";
  script += payloadJson;
  script += "}, ";
  script += list;
  script += ") })()";
  return script;
}

}  // namespace halvex::event
