// Window descriptions from the page: any text must decode or be refused with a message, never crash, and a
// description that decodes must survive an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/config/window_record_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = halvex::app::decodeWindowRecord(text);
  if (!record) {
    if (record.error().message.empty()) std::abort();
    return 0;
  }
  auto again = halvex::app::decodeWindowRecord(halvex::app::encodeWindowRecord(*record).dump());
  if (!again || !(*again == *record)) std::abort();
  return 0;
}
