/*
 * Decides which event names are accepted by decoding them as UTF-8 and testing each code point.
 * The page's decoder and the native error word a refusal differently.
 */
#include "services/event/event_name.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "base/json_fields.h"

namespace halvex::event {
namespace {

// Superscript two is not alphabetic and passes by its category. A combining accent such as U+0301
// is neither, so "é" passes as one code point but not as "e" plus accent.
bool isAlphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

bool isValidEventName(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  // ICU offsets are 32-bit: a size of 4294967301 would narrow to 5 and leave the rest unchecked.
  if (name.size() != static_cast<std::size_t>(length)) return false;
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    // Moves `offset` past the sequence and makes `c` negative when it is malformed or cut off.
    U8_NEXT(bytes, offset, length, c);
    if (c < 0) return false;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    if (!isAlphanumeric(c)) return false;
  }
  return true;
}

Result<std::string> decodeEventName(const nlohmann::json& value) {
  if (!value.is_string()) return base::invalidType(value, "a string");
  auto name = value.get<std::string>();
  if (!isValidEventName(name)) return fail(std::string(kInvalidNameMessage));
  return name;
}

Error invalidNativeEventName(std::string_view name) {
  return fail("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name));
}

}  // namespace halvex::event
