// The options of "notify" as a page sends them: any JSON value must decode or be refused with a message,
// never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "services/notification/notification_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  auto options = halvex::notification::decodeNotificationOptions(value);
  if (!options && options.error().message.empty()) std::abort();
  return 0;
}
