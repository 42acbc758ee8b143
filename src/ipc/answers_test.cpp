/*
 * Pins the exact text and headers the page receives, first for scheme responses and then for
 * callback scripts. The expected scripts are whole strings, so a changed space or quote fails a
 * test. The last tests call the helpers beneath callbackScript directly, to reach the size
 * threshold and the escaping.
 */
#include "ipc/answers.h"

#include <gtest/gtest.h>

namespace halvex::ipc {
namespace {

TEST(Answers, SchemeAnswersCarryTheBridgeResponseContentTypeAndCorsHeaders) {
  struct Case {
    Answer answer;
    const char* bridgeResponse;
    const char* contentType;
    std::string body;
  };
  const Case cases[] = {
      {Answer::result(Json{{"a", 1}}), "ok", "application/json", R"({"a":1})"},
      {Answer::resultBytes({1, 2, 255}), "ok", "application/octet-stream", std::string("\x01\x02\xFF", 3)},
      {Answer::error("boom"), "error", "application/json", R"("boom")"},
  };
  for (const Case& c : cases) {
    SchemeResponse response = schemeAnswer(c.answer);
    EXPECT_EQ(response.status, 200);
    // The header is added in lower case and asked for in mixed case, so this also relies on lookup
    // ignoring case.
    EXPECT_EQ(response.headers.get("Bridge-Response"), c.bridgeResponse);
    EXPECT_EQ(response.headers.get("content-type"), c.contentType);
    EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.headers.get("Access-Control-Expose-Headers"), "Bridge-Response");
    EXPECT_EQ(response.body, c.body);
  }
  // get() would hide a change of spelling; reading the raw entry shows that the name stays lower
  // case and comes first.
  EXPECT_EQ(schemeAnswer(Answer::result(1)).headers.entries().front().first, "bridge-response");
}

TEST(Answers, FailuresAndThePreflightAreTextWithCorsHeaders) {
  SchemeResponse failure = schemeFailure(405, "only POST and OPTIONS are allowed");
  EXPECT_EQ(failure.status, 405);
  EXPECT_EQ(failure.headers.get("Content-Type"), "text/plain");
  EXPECT_EQ(failure.headers.get("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(failure.body, "only POST and OPTIONS are allowed");

  SchemeResponse options = schemeOptions();
  EXPECT_EQ(options.status, 200);
  EXPECT_EQ(options.headers.get("Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(options.headers.get("Access-Control-Expose-Headers"), "Bridge-Response");
  EXPECT_TRUE(options.body.empty());
}

// Each call passes 1 as the result id and 2 as the error id, so the number in the script shows
// which was chosen.
TEST(Answers, CallbackScriptsTargetTheResultIdForResultsAndTheErrorIdForErrors) {
  EXPECT_EQ(callbackScript(1, 2, Answer::result(Json{{"x", true}})),
            R"(window.__BRIDGE_INTERNALS__.runCallback(1, {"x":true}))");
  EXPECT_EQ(callbackScript(1, 2, Answer::resultBytes({0, 9})),
            "window.__BRIDGE_INTERNALS__.runCallback(1, [0,9])");
  EXPECT_EQ(callbackScript(1, 2, Answer::error("Command x not found")),
            R"(window.__BRIDGE_INTERNALS__.runCallback(2, "Command x not found"))");
}

TEST(Answers, LongObjectAndArrayTextsGoThroughJsonParseButStringsNever) {
  // 10 241 bytes: above the threshold.
  std::string array = "[\"" + std::string(10237, 'a') + "\"]";
  // Two characters before the filler and two after: 10237 + 4 = 10241.
  ASSERT_EQ(array.size(), 10241u);
  EXPECT_EQ(callbackArgument(array), "JSON.parse('" + array + "')");

  std::string atThreshold = "[\"" + std::string(10236, 'a') + "\"]";
  ASSERT_EQ(atThreshold.size(), 10240u);
  // Exactly 10240 stays plain, because the threshold itself does not count as above it.
  EXPECT_EQ(callbackArgument(atThreshold), atThreshold);

  std::string quoted = "\"" + std::string(10239, 'a') + "\"";
  ASSERT_EQ(quoted.size(), 10241u);
  // As long as the wrapped array, but it starts with a double quote, so its size does not matter.
  EXPECT_EQ(callbackArgument(quoted), quoted);
}

TEST(Answers, JsonParseEscapesBackslashesAndSingleQuotes) {
  // An escaped double quote gains one backslash, an escaped backslash becomes four, and the
  // apostrophe gets its first.
  EXPECT_EQ(jsonParseExpression(R"({"a":"it's \"x\"\\"})"), R"(JSON.parse('{"a":"it\'s \\"x\\"\\\\"}'))");
}

}  // namespace
}  // namespace halvex::ipc
