#include "ipc/posted_message.h"

#include <array>
#include <optional>
#include <utility>

#include "base/json_fields.h"
#include "base/json_reader.h"
#include "base/json_tree_builder.h"
#include "ipc/arg_decode.h"

namespace halvex::ipc {
namespace {

using base::JsonValue;
using Sax = nlohmann::json_sax<Json>;

constexpr std::string_view kPayload = "payload";
constexpr std::string_view kOptions = "options";

// Runs `reader` over the whole text. The parser reports its faults through the reader; this only keeps any
// other one from escaping.
bool parse(std::string_view text, Sax& reader, base::JsonFailure& failure) {
  try {
    return Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, /*strict=*/true,
                           /*ignore_comments=*/false);
  } catch (const Json::exception& ex) {
    failure = base::parserFailure(text, ex.what(), text.size());
    return false;
  }
}

Error failureOf(base::JsonFailure& failure) {
  // The caller needs some text even when the parse stopped without a recorded reason.
  return fail(failure.message.empty() ? "invalid JSON" : failure.message);
}

// The first reading: every top-level member is counted, and the value of a head field kept. A container
// is kept only as an empty one of its kind, which is all a decoder message says of it.
class HeadReader final : public Sax {
 public:
  explicit HeadReader(std::string_view text) : text_(text) {}

  // Returning true tells the parser to go on, so an unwanted value is skipped without being
  // stored.
  bool null() override { return !wanted() || keep(JsonValue::null()); }
  bool boolean(bool value) override { return !wanted() || keep(JsonValue::boolean(value)); }
  bool number_integer(number_integer_t value) override {
    return !wanted() || keep(JsonValue::integer(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return !wanted() || keep(JsonValue::unsignedInteger(value));
  }
  bool number_float(number_float_t value, const string_t&) override {
    return !wanted() || keep(JsonValue::floating(value));
  }
  bool string(string_t& value) override { return !wanted() || keep(JsonValue::string(std::move(value))); }
  bool binary(binary_t&) override { return true; }  // never made by the text parser

  bool start_object(std::size_t) override { return open(JsonValue::object({})); }
  bool start_array(std::size_t) override { return open(JsonValue::array({})); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Only names in the outermost object count; a "cmd" inside the payload leaves field_ alone.
    // Clearing field_ first makes the value of an unknown member unwanted.
    if (depth_ == 1) {
      field_ = nullptr;
      for (Field& field : fields_) {
        if (field.name == name) field_ = &field;
      }
    }
    return true;
  }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& ex) override {
    failure_ = base::parserFailure(text_, ex.what(), byte);
    return false;
  }

  // The checks run in a fixed order and the first failure decides the message, so a text that
  // lacks both "cmd" and "callback" is reported for "cmd". The indices follow the order of
  // fields_.
  Result<PostedMessageHead> finish(bool parsed) {
    if (!parsed) return failureOf(failure_);
    if (root_.kind() != JsonValue::Kind::Object) return invalidType(root_, "struct PostedMessage");
    PostedMessageHead head;
    Result<std::string> cmd = decode<std::string>(fields_[0]);
    if (!cmd) return cmd.error();
    head.cmd = std::move(*cmd);
    Result<std::uint32_t> callback = decode<std::uint32_t>(fields_[1]);
    if (!callback) return callback.error();
    head.callback = *callback;
    Result<std::uint32_t> error = decode<std::uint32_t>(fields_[2]);
    if (!error) return error.error();
    head.error = *error;
    // The payload must be present, though it may be null, while the options may be absent; neither
    // may come twice.
    if (Result<void> payload = once(fields_[3], true); !payload) return payload.error();
    if (Result<void> options = once(fields_[4], false); !options) return options.error();
    Result<std::string> key = decode<std::string>(fields_[5]);
    if (!key) return key.error();
    head.invokeKey = std::move(*key);
    return head;
  }

 private:
  // With keepsValue off only the count is kept, which is all that finish needs for the payload and
  // the options.
  struct Field {
    std::string_view name;
    bool keepsValue;
    int count = 0;
    JsonValue value = JsonValue::null();
  };

  // A value that is the root or a top-level member of interest; the values inside others are only read.
  bool wanted() const { return depth_ == 0 || (depth_ == 1 && field_ != nullptr); }

  bool keep(JsonValue value) {
    if (depth_ == 0) {
      root_ = std::move(value);
    } else {
      // A repeated member overwrites the value, but its count of 2 makes once refuse the message.
      ++field_->count;
      if (field_->keepsValue) field_->value = std::move(value);
    }
    return true;
  }

  // No depth limit here: nothing nested is built (the parser itself keeps no stack of its own), so a payload
  // nested too deep is the second reading's to refuse, to a caller with the key, through its error id.
  bool open(JsonValue standIn) {
    if (wanted()) keep(std::move(standIn));
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  static Result<void> once(const Field& field, bool required) {
    // A count of 0 is a fault only for a required field; more than 1 is a fault for every field.
    if (field.count == 0 && required) return base::missingField(field.name);
    if (field.count > 1) return base::duplicateField(field.name);
    return {};
  }

  template <class T>
  static Result<T> decode(const Field& field) {
    if (Result<void> present = once(field, true); !present) return present.error();
    return decodeJson<T>(field.value.toJson());
  }

  std::string_view text_;
  std::size_t depth_ = 0;
  // finish reads this array by position, so a new or moved entry needs its indices changed too.
  std::array<Field, 6> fields_{{{"cmd", true},
                                {"callback", true},
                                {"error", true},
                                {kPayload, false},
                                {kOptions, false},
                                {"__BRIDGE_INVOKE_KEY__", true}}};
  Field* field_ = nullptr;
  JsonValue root_ = JsonValue::null();
  base::JsonFailure failure_;
};

// The second reading: the payload and the options are built, every other member only read. The text is
// known to be JSON by then, so this fails only for the budget.
class BodyReader final : public Sax {
 public:
  // The budget for the trees is derived from the length of the text.
  explicit BodyReader(std::string_view text) : text_(text), budget_(base::JsonBudget::forText(text.size())) {}

  bool null() override {
    return scalar([](Sax& to) { return to.null(); });
  }
  bool boolean(bool value) override {
    return scalar([value](Sax& to) { return to.boolean(value); });
  }
  bool number_integer(number_integer_t value) override {
    return scalar([value](Sax& to) { return to.number_integer(value); });
  }
  bool number_unsigned(number_unsigned_t value) override {
    // Bytes go straight into the buffer without a tree node for each. A larger number such as 300
    // falls through to scalar, which first turns the collected bytes into an ordinary array.
    if (inBytes() && value <= 0xFF) {
      bytes_.push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return scalar([value](Sax& to) { return to.number_unsigned(value); });
  }
  bool number_float(number_float_t value, const string_t& text) override {
    return scalar([value, &text](Sax& to) { return to.number_float(value, text); });
  }
  bool string(string_t& value) override {
    return scalar([&value](Sax& to) { return to.string(value); });
  }
  bool binary(binary_t&) override { return true; }  // never made by the text parser

  bool start_object(std::size_t size) override {
    return open([size](Sax& to) { return to.start_object(size); });
  }
  bool start_array(std::size_t size) override {
    if (depth_ == 1 && member_ == Member::Payload) {
      // Perhaps bytes: kept as such until a value that is not a byte comes.
      bytesOpen_ = true;
      // The start is not passed to a builder, as none exists yet; bytesToTree supplies it later if
      // the array turns out not to be bytes.
      ++depth_;
      return true;
    }
    return open([size](Sax& to) { return to.start_array(size); });
  }
  bool end_object() override {
    return close([](Sax& to) { return to.end_object(); });
  }
  bool end_array() override {
    // Still in byte mode at the end means that every element was a byte. An empty array ends here
    // too and becomes an empty byte payload.
    if (inBytes()) {
      bytesOpen_ = false;
      --depth_;
      payload_ = std::move(bytes_);
      return true;
    }
    return close([](Sax& to) { return to.end_array(); });
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      // Remembers which member the next value at depth 1 belongs to; deeper names go to the
      // builder, if one is active.
      member_ = name == kPayload ? Member::Payload : name == kOptions ? Member::Options : Member::Other;
      return true;
    }
    return !building() || target().key(name);
  }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& ex) override {
    failure_ = base::parserFailure(text_, ex.what(), byte);
    return false;
  }

  Result<PostedMessageBody> finish(bool parsed) {
    if (!parsed) return failureOf(failure_);
    PostedMessageBody body;
    // Without a payload member this is still the JSON null it was initialised with.
    body.payload = std::move(payload_);
    if (options_) {
      if (Result<void> decoded = decodeOptions(*options_, body); !decoded) return decoded.error();
    }
    return body;
  }

 private:
  enum class Member { Other, Payload, Options };

  // Depth 2 is the inside of the payload array itself.
  bool inBytes() const { return bytesOpen_ && depth_ == 2; }
  bool building() const { return payloadTree_.has_value() || optionsTree_.has_value(); }
  Sax& target() {
    // Needs an active builder. There is at most one, because startBuilding does nothing while
    // another is building.
    if (payloadTree_) return *payloadTree_;
    return *optionsTree_;
  }

  // A value starts at the top of the payload or the options: a builder takes it.
  void startBuilding() {
    // Depth 1 is where a member's value begins; deeper values belong to a builder that is already
    // running or to a skipped member.
    if (depth_ != 1 || building()) return;
    if (member_ == Member::Payload) payloadTree_.emplace(text_, budget_);
    if (member_ == Member::Options) optionsTree_.emplace(text_, budget_);
  }

  // The bytes read so far were the start of an ordinary array: they become its first values.
  bool bytesToTree() {
    bytesOpen_ = false;
    payloadTree_.emplace(text_, budget_);
    // The largest size value is how nlohmann's parser marks a length that is not known in advance.
    // For [1, 2, "x"] the builder gets this start, then 1 and 2, and the caller forwards "x"
    // afterwards.
    if (!forward([](Sax& to) { return to.start_array(static_cast<std::size_t>(-1)); })) return false;
    for (std::uint8_t byte : bytes_) {
      if (!forward([byte](Sax& to) { return to.number_unsigned(byte); })) return false;
    }
    bytes_ = Bytes();
    return true;
  }

  // Handles a value without children. For "payload": 5 it creates the builder, forwards the number
  // and collects the result at once, since the depth is still 1.
  template <class Event>
  bool scalar(Event event) {
    if (inBytes() && !bytesToTree()) return false;
    startBuilding();
    if (!building()) return true;
    return forward(event) && collect();
  }

  template <class Event>
  bool open(Event event) {
    if (inBytes() && !bytesToTree()) return false;
    startBuilding();
    // Raised only after startBuilding, which must see the depth of the container and not that of
    // its contents.
    ++depth_;
    return !building() || forward(event);
  }

  template <class Event>
  bool close(Event event) {
    // Lowered before collect, so that depth 1 there means the member's outermost container has
    // just closed.
    --depth_;
    if (!building()) return true;
    return forward(event) && collect();
  }

  // Hands one event to the builder; a refusal is the builder's to report.
  template <class Event>
  bool forward(Event event) {
    if (event(target())) return true;
    if (payloadTree_) {
      failure_ = takeFailure(*payloadTree_);
    } else {
      failure_ = takeFailure(*optionsTree_);
    }
    return false;
  }

  // Ends the builder as failed, which makes it hand over the reason for its refusal.
  template <class Builder>
  static base::JsonFailure takeFailure(Builder& builder) {
    base::JsonFailure failure;
    (void)builder.finish(false, &failure);
    return failure;
  }

  // Once the value of a member is whole, it is taken from its builder.
  bool collect() {
    // A value nested inside the member is whole, but the member is not yet.
    if (depth_ != 1) return true;
    if (payloadTree_) {
      payload_ = *payloadTree_->finish(true, nullptr);
      // Dropping the builder makes building false again, so that the next member can start its
      // own.
      payloadTree_.reset();
    } else if (optionsTree_) {
      options_ = *optionsTree_->finish(true, nullptr);
      optionsTree_.reset();
    }
    return true;
  }

  static Result<void> decodeOptions(const JsonValue& options, PostedMessageBody& body) {
    // Null options count the same as absent ones and leave the defaults of the body.
    if (options.isNull()) return {};
    if (options.kind() != JsonValue::Kind::Object) return invalidType(options, "struct CallOptions");
    auto headers = base::findField(options, "headers");
    if (!headers) return headers.error();
    if (*headers != nullptr) {
      // Read whole: a header named twice keeps its last value.
      const Json map = (*headers)->toJson();
      if (!map.is_object()) return invalidType(map, "a map");
      for (const auto& [name, value] : map.items()) {
        // The first value that is not a string fails the whole message; finish then returns the
        // error and drops headers already added.
        if (!value.is_string()) return invalidType(value, "a string");
        body.headers.add(name, value.get<std::string>());
      }
    }
    auto blocked = base::findField(options, "customProtocolIpcBlocked");
    if (!blocked) return blocked.error();
    if (*blocked != nullptr) {
      Result<bool> flag = decodeJson<bool>((*blocked)->toJson());
      if (!flag) return flag.error();
      body.customProtocolIpcBlocked = *flag;
    }
    return {};
  }

  std::string_view text_;
  base::JsonBudget budget_;
  std::size_t depth_ = 0;
  Member member_ = Member::Other;
  bool bytesOpen_ = false;
  Bytes bytes_;
  std::optional<base::TreeBuilder<base::NlohmannNodes>> payloadTree_;
  std::optional<base::TreeBuilder<base::ValueNodes>> optionsTree_;
  Body payload_ = Json(nullptr);
  std::optional<JsonValue> options_;
  base::JsonFailure failure_;
};

// One pass of `Reader` over the whole text.
template <class Reader>
auto readWith(std::string_view text) -> decltype(std::declval<Reader&>().finish(true)) {
  Reader reader(text);
  base::JsonFailure failure;
  bool parsed = parse(text, reader, failure);
  // An exception caught by parse is reported first; other faults were recorded by the reader, and
  // its finish returns them.
  if (!failure.message.empty()) return failureOf(failure);
  return reader.finish(parsed);
}

}  // namespace

Result<PostedMessageHead> readPostedMessageHead(std::string_view text) {
  return readWith<HeadReader>(text);
}

// Expects a text that readPostedMessageHead has accepted: this pass neither counts members nor
// checks that the root is an object.
Result<PostedMessageBody> readPostedMessageBody(std::string_view text) {
  return readWith<BodyReader>(text);
}

}  // namespace halvex::ipc
