// Building a JSON tree from the events of nlohmann's SAX parser, within a depth limit and a value budget.
//
// The JSON reader builds whole texts with it; a decoder that reads a text member by member (the posted
// message of the bridge) feeds it the events of the members it keeps. Nothing here throws; a refusal stops
// the parse by returning false, and finish() reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_reader.h"
#include "base/json_value.h"

namespace halvex::base {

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

// What a text was refused for, as the reader reports it: the parser's message with its position, the
// nesting limit, or the value budget.
JsonFailure parserFailure(std::string_view text, const char* what, std::size_t byte);

// Builds the tree bottom-up: containers being read sit on a stack and are attached to their parent when
// they end, so no pointer into a growing container is ever held. `budget` is spent one value at a time
// (containers included) and may be shared by several builders reading parts of one text.
template <class Nodes>
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Node = typename Nodes::Node;

  TreeBuilder(std::string_view text, JsonBudget& budget) : text_(text), budget_(budget) {}

  bool null() override { return spend() && add(Nodes::null()); }
  bool boolean(bool value) override { return spend() && add(Nodes::boolean(value)); }
  bool number_integer(number_integer_t value) override { return spend() && add(Nodes::integer(value)); }
  bool number_unsigned(number_unsigned_t value) override {
    return spend() && add(Nodes::unsignedInteger(value));
  }
  bool number_float(number_float_t value, const string_t&) override {
    return spend() && add(Nodes::floating(value));
  }
  bool string(string_t& value) override { return spend() && add(Nodes::string(std::move(value))); }
  bool binary(binary_t&) override { return spend() && add(Nodes::null()); }  // never made by the text parser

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

  void failed(const char* what, std::size_t byte) { failure_ = parserFailure(text_, what, byte); }

  // The tree, once a whole value has been read; otherwise why not.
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

  bool refuse(std::string reason) {
    failure_.message = failure_.reason = std::move(reason);
    return false;
  }

  bool spend() { return budget_.spend() || refuse(budget_.exhausted()); }

  bool open(bool isObject) {
    if (stack_.size() >= kMaxJsonDepth) return refuse(std::string(kJsonTooDeep));
    if (!spend()) return false;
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
  JsonBudget& budget_;
  std::vector<Open> stack_;
  std::optional<Node> root_;
  JsonFailure failure_;
};

}  // namespace halvex::base
