#include "base/json_reader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace halvex::base {
namespace {

// How each kind of tree makes its nodes.
struct ValueNodes {
  using Node = JsonValue;
  static Node null() { return JsonValue::null(); }
  static Node boolean(bool value) { return JsonValue::boolean(value); }
  static Node integer(std::int64_t value) { return JsonValue::integer(value); }
  static Node unsignedInteger(std::uint64_t value) { return JsonValue::unsignedInteger(value); }
  static Node floating(double value) { return JsonValue::floating(value); }
  static Node string(std::string&& value) { return JsonValue::string(std::move(value)); }
  static Node array(std::vector<Node>&& items) { return JsonValue::array(std::move(items)); }
  static Node object(std::vector<std::pair<std::string, Node>>&& members) {
    return JsonValue::object(std::move(members));
  }
};

struct NlohmannNodes {
  using Node = nlohmann::json;
  static Node null() { return nullptr; }
  static Node boolean(bool value) { return value; }
  static Node integer(std::int64_t value) { return value; }
  static Node unsignedInteger(std::uint64_t value) { return value; }
  static Node floating(double value) { return value; }
  static Node string(std::string&& value) { return std::move(value); }
  static Node array(std::vector<Node>&& items) { return Node(std::move(items)); }
  static Node object(std::vector<std::pair<std::string, Node>>&& members) {
    Node out = Node::object();
    for (auto& [key, value] : members) out[std::move(key)] = std::move(value);
    return out;
  }
};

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

// Builds the tree bottom-up: containers being read sit on a stack and are attached to their parent when
// they end, so no pointer into a growing container is ever held.
template <class Nodes>
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Node = typename Nodes::Node;

  explicit TreeBuilder(std::string_view text) : text_(text) {}

  bool null() override { return add(Nodes::null()); }
  bool boolean(bool value) override { return add(Nodes::boolean(value)); }
  bool number_integer(number_integer_t value) override { return add(Nodes::integer(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Nodes::unsignedInteger(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Nodes::floating(value)); }
  bool string(string_t& value) override { return add(Nodes::string(std::move(value))); }
  bool binary(binary_t&) override { return add(Nodes::null()); }  // never produced by the text parser

  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& value) override {
    stack_.back().pendingKey = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& ex) override {
    failed(ex.what(), byte);
    return false;
  }

  void failed(const char* what, std::size_t byte) {
    failure_.message = withoutExceptionTag(what);
    failure_.reason = reasonOf(failure_.message);
    failure_.position = positionOf(text_, byte);
  }

  Result<Node> finish(bool parsed, JsonFailure* failure) {
    if (parsed && root_) return std::move(*root_);
    if (failure_.message.empty()) failure_.message = failure_.reason = "invalid JSON";
    Error error = fail(failure_.message);
    if (failure != nullptr) *failure = std::move(failure_);
    return error;
  }

 private:
  struct Open {
    bool isObject;
    std::vector<Node> items;
    std::vector<std::pair<std::string, Node>> members;
    std::string pendingKey;
  };

  bool open(bool isObject) {
    if (stack_.size() >= kMaxJsonDepth) {
      failure_.message = failure_.reason = std::string(kJsonTooDeep);
      return false;
    }
    stack_.push_back(Open{isObject, {}, {}, {}});
    return true;
  }

  bool close() {
    Open top = std::move(stack_.back());
    stack_.pop_back();
    return add(top.isObject ? Nodes::object(std::move(top.members)) : Nodes::array(std::move(top.items)));
  }

  bool add(Node value) {
    if (stack_.empty()) {
      root_ = std::move(value);
    } else if (stack_.back().isObject) {
      stack_.back().members.emplace_back(std::move(stack_.back().pendingKey), std::move(value));
    } else {
      stack_.back().items.push_back(std::move(value));
    }
    return true;
  }

  std::string_view text_;
  std::vector<Open> stack_;
  std::optional<Node> root_;
  JsonFailure failure_;
};

template <class Nodes>
Result<typename Nodes::Node> read(std::string_view text, JsonFailure* failure) {
  TreeBuilder<Nodes> builder(text);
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
