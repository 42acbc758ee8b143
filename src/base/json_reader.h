// The one JSON reader for text from outside the program: page payloads, posted messages, window
// descriptions and release manifests.
//
// It reads one JSON text (RFC 8259, UTF-8, nothing but blanks after it) and refuses nesting deeper than
// kMaxJsonDepth before building it, so that no hostile text can exhaust the stack here or later (copying,
// serialising and destroying a value all recurse). Pure functions; any thread; nothing throws.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"
#include "base/result.h"

namespace halvex::base {

// Arrays and objects may nest this deep; one more level is refused.
inline constexpr std::size_t kMaxJsonDepth = 128;

inline constexpr std::string_view kJsonTooDeep = "recursion limit exceeded";

// Why a text was refused.
struct JsonFailure {
  struct Position {
    std::size_t line = 1;
    std::size_t column = 0;  // bytes read on that line
  };

  // The displayed text: the parser's message ("parse error at line 1, column 5: syntax error while ..."),
  // or kJsonTooDeep.
  std::string message;
  // The message without its position ("syntax error while ...").
  std::string reason;
  // Where the parser stopped; none for a refused nesting, which is refused as it opens.
  std::optional<Position> position;

  // "{reason} at line {line} column {column}", or the reason alone without a position.
  std::string withPosition() const;
};

// A tree that keeps every object member in document order, repeats included, for decoders that refuse a
// repeated field. On failure the error is JsonFailure::message; `failure`, when given, receives all of it.
Result<JsonValue> readJson(std::string_view text, JsonFailure* failure = nullptr);

// For values taken whole (a command payload): one value per key, a repeated key keeping its last value.
Result<nlohmann::json> readJsonValue(std::string_view text, JsonFailure* failure = nullptr);

}  // namespace halvex::base
