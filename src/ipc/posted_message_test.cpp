/*
 * Exercises both readings of a posted text, comparing decoded values and exact error texts. Most
 * tests walk a table of rows: message() wraps a payload in an otherwise valid text, repeated()
 * makes it long, and the head or body reading is then run on the result. Several texts go through
 * both readings, because the head must still decode where the body is refused for depth or for its
 * number of values.
 */
#include "ipc/posted_message.h"

#include <gtest/gtest.h>

#include "base/json_reader.h"

namespace halvex::ipc {
namespace {

// A message as the page's invoke script writes it, the key last.
std::string message(const std::string& payload, const std::string& options = "") {
  // Both arguments are spliced in as raw JSON, so non-empty options must bring their own trailing
  // comma, as in "options":{}, while an empty string leaves the payload right after the error
  // field.
  return R"({"cmd":"plugin:x|y","callback":1,"error":2,)" + options + R"("payload":)" + payload +
         R"(,"__BRIDGE_INVOKE_KEY__":"key"})";
}

// repeated("0", 3) gives [0,0,0]. An item of k characters repeated n times takes n * (k + 1) + 1
// bytes, so 20000 zeros make 40001 bytes; the budget tests depend on this density.
std::string repeated(const std::string& item, std::size_t count) {
  std::string out = "[";
  // The parentheses matter: without them + would bind to the comma alone, and the first item would
  // be dropped.
  for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + item;
  return out + "]";
}

// The budget follows from the length of the text, so pass the whole message here, not just its
// payload; otherwise the number in the expected error differs.
std::string overBudget(const std::string& text) {
  return base::JsonBudget::forText(text.size()).exhausted();
}

// The error id is 2^32 - 1, the largest u32, which must decode unchanged; the next test has
// 4294967296, one more, refused. The unknown member "extra" must not disturb the reading.
TEST(PostedMessage, TheHeadDecodesTheFieldsThatSayWhoSentItAndWhereTheAnswerGoes) {
  Result<PostedMessageHead> head = readPostedMessageHead(
      R"({"cmd":"plugin:x|y","callback":1,"error":4294967295,"payload":[1,2],"extra":true,)"
      R"("options":{"headers":{"Bridge-Channel-Id":"7"},"customProtocolIpcBlocked":true},)"
      R"("__BRIDGE_INVOKE_KEY__":"key"})");
  // ASSERT leaves the test on failure, so head-> below is not reached with a failed result; the
  // streamed error() is evaluated only in that case.
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head->cmd, "plugin:x|y");
  EXPECT_EQ(head->callback, 1u);
  EXPECT_EQ(head->error, 4294967295u);
  EXPECT_EQ(head->invokeKey, "key");
}

TEST(PostedMessage, TheHeadReportsDecoderMessagesForMissingDuplicateAndMistypedFields) {
  // The payload must be present, and not repeated, even though the head returns nothing of it. In
  // the last row the text is 11 characters long and ends after a comma, so the parser reports
  // column 12, one past the end.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `cmd`"},
      {R"({"cmd":"c","error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `callback`"},
      {R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `payload`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{}})", "missing field `__BRIDGE_INVOKE_KEY__`"},
      {R"({"cmd":"c","cmd":"d","callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "duplicate field `cmd`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{},"payload":[],"__BRIDGE_INVOKE_KEY__":"k"})",
       "duplicate field `payload`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{},"options":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "duplicate field `options`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k","__BRIDGE_INVOKE_KEY__":"k"})",
       "duplicate field `__BRIDGE_INVOKE_KEY__`"},
      {R"({"cmd":"c","callback":"1","error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid type: string \"1\", expected u32"},
      {R"({"cmd":"c","callback":4294967296,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"cmd":5,"callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid type: integer `5`, expected a string"},
      {R"({"cmd":["c"],"callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid type: sequence, expected a string"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":{"k":1}})",
       "invalid type: map, expected a string"},
      {R"("text")", "invalid type: string \"text\", expected struct PostedMessage"},
      {R"([1,2])", "invalid type: sequence, expected struct PostedMessage"},
      {R"({"cmd":"c",)",
       "parse error at line 1, column 12: syntax error while parsing object key - "
       "unexpected end of input; expected string literal"},
  };
  for (const auto& [text, expected] : cases) {
    Result<PostedMessageHead> head = readPostedMessageHead(text);
    ASSERT_FALSE(head.ok()) << text;
    EXPECT_EQ(head.error().message, expected) << text;
  }
}

TEST(PostedMessage, TheHeadIsReadWhateverThePayloadHolds) {
  // Nothing of the payload is built for the head, so no budget applies to it: a payload over the budget
  // still lets the key be compared.
  const std::string text = message(repeated("-1", 100000));
  // The two checks belong together: the refused body shows that the text really is too large, so
  // the head does not pass merely because the payload is small.
  EXPECT_TRUE(readPostedMessageHead(text).ok());
  ASSERT_FALSE(readPostedMessageBody(text).ok());
}

TEST(PostedMessage, NestingIsLimitedOnlyWhereTheBodyBuildsIt) {
  // nested(3) gives [[[]]], so depth counts the arrays, the innermost empty one included.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // bodyOk concerns the body reading alone; the head must succeed for every row. The payload at
  // the limit sits inside the message's own object, one level deeper in the text, and is still
  // accepted. The member "other" may nest 100000 deep, since the body reading skips it.
  struct Case {
    const char* what;
    std::string text;
    bool bodyOk;
  };
  // The limit is the payload's own nesting, as for a body on the scheme.
  const Case cases[] = {
      {"payload at the limit", message(nested(base::kMaxJsonDepth)), true},
      {"payload one past the limit", message(nested(base::kMaxJsonDepth + 1)), false},
      {"payload far past the limit", message(nested(100000)), false},
      {"options past the limit", message("{}", R"("options":)" + nested(base::kMaxJsonDepth + 1) + ","),
       false},
      {"another member far past the limit",
       R"({"cmd":"c","callback":1,"error":2,"payload":{},"other":)" + nested(100000) +
           R"(,"__BRIDGE_INVOKE_KEY__":"k"})",
       true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(readPostedMessageHead(c.text).ok())
        << c.what << ": the head must be read, or no error id is known";
    Result<PostedMessageBody> body = readPostedMessageBody(c.text);
    EXPECT_EQ(body.ok(), c.bodyOk) << c.what;
    // EXPECT_EQ does not stop the loop, so this asks again whether the body failed before taking
    // its error. The options row is an array, also the wrong type for options, yet the depth error
    // is the one expected.
    if (!c.bodyOk && !body.ok()) {
      EXPECT_EQ(body.error().message, "recursion limit exceeded") << c.what;
    }
  }
}

TEST(PostedMessage, TheBodyTakesAnArrayOfByteValuesAsBytesAndAnythingElseAsJson) {
  struct Case {
    std::string payload;
    Body expected;
  };
  // One element outside the integers 0 to 255 turns the whole array into JSON, wherever it stands:
  // 256, -1 and even 1.0 do so. An empty array counts as bytes. An array inside an object stays
  // JSON, since only the payload itself is considered, and a repeated object key keeps its last
  // value.
  const Case cases[] = {
      {"[]", Bytes{}},
      {"[0,255,7]", Bytes{0, 255, 7}},
      {" [ 1 , 2 ] ", Bytes{1, 2}},
      {"[1,256]", Json::parse("[1,256]")},
      {"[1,-1]", Json::parse("[1,-1]")},
      {"[1,1.0]", Json::parse("[1,1.0]")},
      {"[1,\"2\"]", Json::parse("[1,\"2\"]")},
      {"[1,null]", Json::parse("[1,null]")},
      {"[1,[2]]", Json::parse("[1,[2]]")},
      {"[[2],1]", Json::parse("[[2],1]")},
      {"[1,{\"a\":2}]", Json::parse("[1,{\"a\":2}]")},
      {R"({"data":[1,2]})", Json::parse(R"({"data":[1,2]})")},
      {R"({"a":1,"a":2})", Json::parse(R"({"a":2})")},
      {"null", Json(nullptr)},
      {"\"text\"", Json("text")},
  };
  for (const Case& c : cases) {
    Result<PostedMessageBody> body = readPostedMessageBody(message(c.payload));
    ASSERT_TRUE(body.ok()) << c.payload << ": " << body.error().message;
    // Body values are equal only if they hold the same alternative, so bytes 1, 2 do not match the
    // JSON array [1,2]; the row checks the form as well as the content.
    EXPECT_EQ(body->payload, c.expected) << c.payload;
  }
}

TEST(PostedMessage, TheBodyDecodesOptions) {
  struct Case {
    std::string options;
    std::string error;  // empty: decoded
  };
  // A null options member counts as absent. Repeats differ by level: the field "headers" may not
  // be given twice, but a header name inside it may, and the last value wins, so X ends as 2.
  const Case cases[] = {
      {"", ""},
      {R"("options":null,)", ""},
      {R"("options":{},)", ""},
      {R"("options":{"headers":{"Bridge-Channel-Id":"7","X":"1","X":"2"},"customProtocolIpcBlocked":true},)",
       ""},
      {R"("options":{"headers":{},"headers":{}},)", "duplicate field `headers`"},
      {R"("options":{"headers":{"a":1}},)", "invalid type: integer `1`, expected a string"},
      {R"("options":{"headers":[]},)", "invalid type: sequence, expected a map"},
      {R"("options":{"customProtocolIpcBlocked":1},)", "invalid type: integer `1`, expected a boolean"},
      {R"("options":[],)", "invalid type: sequence, expected struct CallOptions"},
  };
  for (const Case& c : cases) {
    Result<PostedMessageBody> body = readPostedMessageBody(message("{}", c.options));
    if (!c.error.empty()) {
      ASSERT_FALSE(body.ok()) << c.options;
      EXPECT_EQ(body.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(body.ok()) << c.options << ": " << body.error().message;
    EXPECT_EQ(body->payload, Body(Json::object()));
    // The row with headers is recognised by its text. A new row that decodes to headers or to a
    // true flag needs this condition extended, or it lands in the branch that expects defaults.
    if (c.options.find("Bridge-Channel-Id") != std::string::npos) {
      // The names are looked up in lower case although the text writes them with capitals: the
      // lookup must ignore case.
      EXPECT_EQ(body->headers.get("bridge-channel-id"), "7");
      EXPECT_EQ(body->headers.get("x"), "2");
      EXPECT_TRUE(body->customProtocolIpcBlocked);
    } else {
      EXPECT_TRUE(body->headers.empty());
      EXPECT_FALSE(body->customProtocolIpcBlocked);
    }
  }
}

TEST(PostedMessage, TheBodyBuildsNoMoreValuesThanTheTextsBudget) {
  struct Case {
    const char* what;
    std::string text;
    bool fits;
  };
  // "-1," and "0," are the densest values: a text of 20 000 of them has a budget of 14 000 to 19 000.
  const std::size_t many = 20000;
  // The new element goes in before the closing bracket, giving [0,...,0,256]: 20001 elements that
  // look like bytes until the last one. Finding it must not let the earlier ones escape the
  // budget.
  std::string bytesThenValue = repeated("0", many);
  bytesThenValue.insert(bytesThenValue.size() - 1, ",256");
  // substr(1) drops an opening bracket or brace so that two texts join into one: "[256," and
  // "0,0]" become [256,0,0]. In the options row a header value has the wrong type too, but the
  // budget error must come first.
  const Case cases[] = {
      {"bytes spend no budget", message(repeated("0", many)), true},
      {"values do", message(repeated("-1", many)), false},
      {"bytes that turn out to be values", message(bytesThenValue), false},
      {"a value and then bytes", message("[256," + repeated("0", many).substr(1)), false},
      {"values in an object", message(R"({"list":)" + repeated("-1", many) + "}"), false},
      {"values in the options", message("{}", R"("options":{"headers":{"h":)" + repeated("1", many) + "}},"),
       false},
      {"values in members that are not read",
       R"({"other":)" + repeated("-1", many) + "," + message("{}").substr(1), true},
      {"values within the budget", message(repeated("256", 10000)), true},
  };
  for (const Case& c : cases) {
    Result<PostedMessageBody> body = readPostedMessageBody(c.text);
    ASSERT_EQ(body.ok(), c.fits) << c.what;
    if (!c.fits) {
      // The expected number is worked out from this row's own text, as the lengths differ between
      // rows.
      EXPECT_EQ(body.error().message, overBudget(c.text)) << c.what;
    }
  }
  // The loop checks only that the text decodes. std::get throws if the payload is not bytes, and
  // the size shows that no element was lost. The first row has already asserted that this same
  // text decodes, so the result can be dereferenced.
  EXPECT_EQ(std::get<Bytes>(readPostedMessageBody(message(repeated("0", many)))->payload).size(), many);
}

}  // namespace
}  // namespace halvex::ipc
