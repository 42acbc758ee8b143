/*
 * Turns JSON text into a JsonValue tree by handling the parser's events one at a time. Scalars go
 * straight to add(), while containers wait on stack_ until their end event, when close() passes
 * the finished value to add() as well. That makes add() the one place where a value joins its
 * parent or becomes the root. A handler that returns false stops the parse, and finish() then
 * turns the stored message into the error.
 */
#include "app/config/json_document.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace halvex::app {

JsonValue JsonValue::boolean(bool value) {
  JsonValue v(Kind::Boolean);
  v.boolean_ = value;
  return v;
}

JsonValue JsonValue::integer(std::int64_t value) {
  JsonValue v(Kind::Integer);
  v.integer_ = value;
  return v;
}

JsonValue JsonValue::unsignedInteger(std::uint64_t value) {
  JsonValue v(Kind::Unsigned);
  v.unsigned_ = value;
  return v;
}

JsonValue JsonValue::floating(double value) {
  JsonValue v(Kind::Float);
  v.float_ = value;
  return v;
}

JsonValue JsonValue::string(std::string value) {
  JsonValue v(Kind::String);
  v.text_ = std::move(value);
  return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> items) {
  JsonValue v(Kind::Array);
  v.items_ = std::move(items);
  return v;
}

JsonValue JsonValue::object(std::vector<Member> members) {
  JsonValue v(Kind::Object);
  v.members_ = std::move(members);
  return v;
}

// Large integers are rounded: 9007199254740993 comes back as 9007199254740992. A value that is not
// a number gives 0, which looks like a real zero unless isNumber() is tested first.
double JsonValue::asDouble() const {
  switch (kind_) {
    case Kind::Integer:
      return static_cast<double>(integer_);
    case Kind::Unsigned:
      return static_cast<double>(unsigned_);
    case Kind::Float:
      return float_;
    case Kind::Null:
    case Kind::Boolean:
    case Kind::String:
    case Kind::Array:
    case Kind::Object:
      break;
  }
  return 0;
}

std::string JsonValue::describe() const {
  switch (kind_) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return boolean_ ? "boolean `true`" : "boolean `false`";
    case Kind::Integer:
      return "integer `" + std::to_string(integer_) + "`";
    case Kind::Unsigned:
      return "integer `" + std::to_string(unsigned_) + "`";
    case Kind::Float:
      // The library writes 1.0 as `1.0`, where std::to_string would give `1.000000`.
      return "floating point `" + nlohmann::json(float_).dump() + "`";
    case Kind::String:
      // dump() adds the quotes and escapes. The replace handler substitutes U+FFFD for invalid
      // UTF-8, where the default handler would throw.
      return "string " + nlohmann::json(text_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Kind::Array:
      return "a sequence";
    case Kind::Object:
      return "a map";
  }
  return "a value";
}

namespace {

// Builds the tree bottom-up: containers being read sit on a stack and are attached to their parent when
// they end, so no pointer into a growing vector is ever held.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(JsonValue::null()); }
  bool boolean(bool value) override { return add(JsonValue::boolean(value)); }
  bool number_integer(number_integer_t value) override { return add(JsonValue::integer(value)); }
  // The parser reports 5 here but -5 through number_integer(), so the sign decides the kind of a
  // whole number.
  bool number_unsigned(number_unsigned_t value) override { return add(JsonValue::unsignedInteger(value)); }
  bool number_float(number_float_t value, const string_t&) override {
    return add(JsonValue::floating(value));
  }
  bool string(string_t& value) override { return add(JsonValue::string(std::move(value))); }
  bool binary(binary_t&) override { return add(JsonValue::null()); }  // never produced by the text parser

  bool start_object(std::size_t) override { return open(JsonValue::Kind::Object); }
  // The name waits in its object's own entry until the value is complete. A nested container is
  // pushed above that entry and leaves the name untouched.
  bool key(string_t& value) override {
    stack_.back().pendingKey = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::Array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = withoutExceptionTag(ex.what());
    return false;
  }

  // Call this once, after the parse, since the root is moved out. The generic text covers a
  // failure that left no message.
  Result<JsonValue> finish(bool parsed) {
    if (!parsed || !root_) return fail(error_.empty() ? "invalid JSON" : error_);
    return std::move(*root_);
  }

 private:
  struct Open {
    JsonValue::Kind kind;
    std::vector<JsonValue> items;
    std::vector<JsonValue::Member> members;
    std::string pendingKey;
  };

  bool open(JsonValue::Kind kind) {
    // Checked before the push, so 128 containers may be open and the 129th is refused. The parser
    // does not call parse_error() when a handler returns false, so the message is set here.
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    stack_.push_back(Open{kind, {}, {}, {}});
    return true;
  }

  bool close() {
    // Popped before add() runs, because add() takes the top of the stack as the parent.
    Open top = std::move(stack_.back());
    stack_.pop_back();
    return add(top.kind == JsonValue::Kind::Object ? JsonValue::object(std::move(top.members))
                                                   : JsonValue::array(std::move(top.items)));
  }

  bool add(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
    } else if (stack_.back().kind == JsonValue::Kind::Object) {
      // Appended without a search for an equal name, which is how repeated members survive.
      stack_.back().members.emplace_back(std::move(stack_.back().pendingKey), std::move(value));
    } else {
      stack_.back().items.push_back(std::move(value));
    }
    return true;
  }

  // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." → "parse error at line 1, ..."
  static std::string withoutExceptionTag(std::string message) {
    if (!message.empty() && message.front() == '[') {
      const auto end = message.find("] ");
      if (end != std::string::npos) message.erase(0, end + 2);
    }
    return message;
  }

  std::vector<Open> stack_;
  std::optional<JsonValue> root_;
  std::string error_;
};

}  // namespace

Result<JsonValue> parseJsonDocument(std::string_view text) {
  TreeBuilder builder;
  // The last two arguments demand that nothing but whitespace follows the value, and refuse
  // comments.
  const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                nlohmann::json::input_format_t::json, true, false);
  return builder.finish(parsed);
}

}  // namespace halvex::app
