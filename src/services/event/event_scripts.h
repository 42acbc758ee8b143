// The scripts the event system evaluates in a page: the listen script that fills the page-side registry,
// and the delivery script that hands one emission to the page's delivery function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/event/listener_target.h"

namespace halvex::event {

// Defines, on `window`, the page-side record of listener `eventId` of `event`: its target and the callback
// id `handlerId` that receives the events. `event` must follow the name rule.
std::string listenScript(std::string_view event, const ListenerTarget& target, std::uint32_t handlerId,
                         std::uint32_t eventId);

// Calls the page's delivery function with {event, payload} and the ids of the listeners it reaches.
// `payloadJson` is JSON text ("null" when the emission has none); `event` must follow the name rule.
std::string deliveryScript(std::string_view event, std::string_view payloadJson,
                           const std::vector<std::uint32_t>& ids);

}  // namespace halvex::event
