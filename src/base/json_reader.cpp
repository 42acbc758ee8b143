/*
 * Parses JSON text into one of two tree types and turns parser faults into a message, a bare
 * reason and a position. Both public readers go through read, which sizes a value budget from the
 * text, lets the library's event parser drive a TreeBuilder, and leaves it to the builder to hand
 * out the tree or the failure.
 */
#include "base/json_reader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/json_tree_builder.h"

namespace halvex::base {
namespace {

// "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> "parse error at line 1, ..."
std::string withoutExceptionTag(std::string message) {
  if (!message.empty() && message.front() == '[') {
    const auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

// "parse error at line 1, column 2: <reason>" -> "<reason>"; a message without a position stays whole.
std::string reasonOf(const std::string& message) {
  const auto column = message.find("column ");
  if (!message.starts_with("parse error") || column == std::string::npos) return message;
  const auto colon = message.find(": ", column);
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Counts over the first `byte` bytes, capped at the text's end. For "{\n x" and byte 4, the
// newline adds a line and resets the column, then the space and "x" bring it to 2. Columns count
// bytes, not characters.
JsonFailure::Position positionOf(std::string_view text, std::size_t byte) {
  JsonFailure::Position position;
  const std::size_t end = std::min(byte, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 0;
    } else {
      ++position.column;
    }
  }
  return position;
}

template <class Nodes>
Result<typename Nodes::Node> read(std::string_view text, JsonFailure* failure) {
  JsonBudget budget = JsonBudget::forText(text.size());
  TreeBuilder<Nodes> builder(text, budget);
  // Stays false if the parser throws, so finish sees a failed parse.
  bool parsed = false;
  try {
    parsed =
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& ex) {
    // The parser reports its faults through parse_error; this only keeps any other one from escaping.
    builder.failed(ex.what(), text.size());
  }
  return builder.finish(parsed, failure);
}

}  // namespace

JsonFailure parserFailure(std::string_view text, const char* what, std::size_t byte) {
  JsonFailure failure;
  failure.message = withoutExceptionTag(what);
  // Needs the tag already removed, since reasonOf only shortens a message that begins with "parse
  // error".
  failure.reason = reasonOf(failure.message);
  failure.position = positionOf(text, byte);
  return failure;
}

JsonBudget JsonBudget::forText(std::size_t bytes) {
  // The allowance grows by one value for each full kJsonBytesPerValue bytes, starts at
  // kJsonValuesAlways even for empty text, and is capped at kMaxJsonValues.
  return JsonBudget(std::min(kMaxJsonValues, kJsonValuesAlways + bytes / kJsonBytesPerValue));
}

std::string JsonBudget::exhausted() const {
  return "more than " + std::to_string(limit_) + " values";
}

std::string JsonFailure::withPosition() const {
  if (!position) return reason;
  return reason + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

Result<JsonValue> readJson(std::string_view text, JsonFailure* failure) {
  return read<ValueNodes>(text, failure);
}

Result<nlohmann::json> readJsonValue(std::string_view text, JsonFailure* failure) {
  return read<NlohmannNodes>(text, failure);
}

}  // namespace halvex::base
