#include "ipc/utf8.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace halvex::ipc {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// ICU counts in int32_t; the callers' texts are capped far below that, and a longer one is read in pieces cut
// before a lead byte, so that no sequence is split.
template <class Piece>
bool forEachPiece(std::string_view text, Piece piece) {
  constexpr std::size_t kMaxPiece = INT32_MAX;
  while (text.size() > kMaxPiece) {
    std::size_t cut = kMaxPiece;
    while (cut > kMaxPiece - 4 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    if (!piece(text.substr(0, cut))) return false;
    text.remove_prefix(cut);
  }
  return piece(text);
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return forEachPiece(text, [](std::string_view piece) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    // Preflighting: nothing is written; without a substitute, the first ill-formed sequence is an error.
    u_strFromUTF8WithSub(nullptr, 0, &units, piece.data(), static_cast<std::int32_t>(piece.size()), -1,
                         nullptr, &status);
    return status != U_INVALID_CHAR_FOUND;
  });
}

std::string toValidUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  forEachPiece(text, [&out](std::string_view piece) {
    const auto length = static_cast<std::int32_t>(piece.size());
    // Every byte becomes at most one UTF-16 unit (a replacement or part of a sequence of as many bytes or
    // more), and every unit at most three bytes.
    std::vector<UChar> utf16(piece.size());
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8WithSub(utf16.data(), length, &units, piece.data(), length, kReplacement, nullptr, &status);
    std::string utf8(static_cast<std::size_t>(units) * 3, '\0');
    std::int32_t bytes = 0;
    u_strToUTF8(utf8.data(), static_cast<std::int32_t>(utf8.size()), &bytes, utf16.data(), units, &status);
    utf8.resize(U_SUCCESS(status) ? static_cast<std::size_t>(bytes) : 0);
    out += utf8;
    return true;
  });
  return out;
}

}  // namespace halvex::ipc
