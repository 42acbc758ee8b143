/*
 * Tests `parseSchemeRequest` mostly by changing one thing in a request that parses. `wellFormed`
 * supplies that request and `with` replaces or removes one header, so an expected error can be
 * traced to that header. The tests cover the decoded fields, the error texts and their order, and
 * how the body and the path are read.
 */
#include "ipc/scheme_request.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace halvex::ipc {
namespace {

SchemeRequest wellFormed() {
  SchemeRequest request;
  request.method = "POST";
  // `%3A` is a colon and `%7C` a vertical bar, so this decodes to `plugin:notification|notify`.
  request.path = "/plugin%3Anotification%7Cnotify";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", "abcdeABCDE0123456789"},
                     {"Origin", "https://work.example"},
                     {"Bridge-Callback", "12"},
                     {"Bridge-Error", "4294967295"}};
  request.body = R"({"options":{"title":"Hi"}})";
  return request;
}

// Copies the headers other than `name`, matched in any case, then adds `value` at the end. Nullopt
// leaves the header out, while an empty string keeps it present but empty.
SchemeRequest with(const std::string& name, std::optional<std::string> value) {
  SchemeRequest request = wellFormed();
  Headers headers;
  for (const auto& [key, old] : request.headers.entries()) {
    if (!equalsIgnoringAsciiCase(key, name)) headers.add(key, old);
  }
  if (value) headers.add(name, *value);
  request.headers = headers;
  return request;
}

TEST(SchemeRequest, AWellFormedPostYieldsTheDecodedCommandIdsOriginKeyAndJsonBody) {
  Result<ParsedCall> call = parseSchemeRequest(wellFormed());
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->command, "plugin:notification|notify");
  EXPECT_EQ(call->callback, 12u);
  EXPECT_EQ(call->error, 4294967295u);
  // The parsed URL is written back with its root path, hence a slash that the header lacks.
  EXPECT_EQ(call->origin.href(), "https://work.example/");
  EXPECT_EQ(call->invokeKey, "abcdeABCDE0123456789");
  EXPECT_EQ(std::get<Json>(call->body), Json::parse(R"({"options":{"title":"Hi"}})"));
  EXPECT_EQ(call->headers.get("bridge-callback"), "12");
}

struct Case {
  const char* what;
  SchemeRequest request;
  const char* error;
};

TEST(SchemeRequest, EachMalformedHeaderGetsItsOwnText) {
  // UTF-8 for an accented letter: valid text, but its last two bytes are above 0x7E and so not
  // visible ASCII.
  const std::string nonAscii = "caf\xC3\xA9";
  // Each row differs from the well-formed request in one header. An empty callback is present, so
  // it is reported as not numeric rather than missing. 4294967296 is one above the u32 range, and
  // the error for `text/plain; charset=utf-8` names the type without its parameter.
  const Case cases[] = {
      {"unparsable content type", with("Content-Type", "json"), "unknown content type"},
      {"no key", with("Bridge-Invoke-Key", std::nullopt), "missing Bridge-Invoke-Key header"},
      {"key not text", with("Bridge-Invoke-Key", nonAscii),
       "Bridge invoke key header value must be a string"},
      {"no origin", with("Origin", std::nullopt), "missing Origin header"},
      {"origin not text", with("Origin", nonAscii), "Origin header value must be a string"},
      {"origin not a URL", with("Origin", "not a url"), "Origin header is not a valid URL"},
      {"no callback", with("Bridge-Callback", std::nullopt), "missing Bridge-Callback header"},
      {"callback not text", with("Bridge-Callback", nonAscii),
       "Bridge callback header value must be a string"},
      {"callback above u32", with("Bridge-Callback", "4294967296"),
       "Bridge callback header value must be a numeric string"},
      {"callback negative", with("Bridge-Callback", "-1"),
       "Bridge callback header value must be a numeric string"},
      {"callback empty", with("Bridge-Callback", ""),
       "Bridge callback header value must be a numeric string"},
      {"no error id", with("Bridge-Error", std::nullopt), "missing Bridge-Error header"},
      {"error id not text", with("Bridge-Error", nonAscii), "Bridge error header value must be a string"},
      {"error id not a number", with("Bridge-Error", "1e3"),
       "Bridge error header value must be a numeric string"},
      {"other content type", with("Content-Type", "text/plain; charset=utf-8"),
       "content type text/plain is not implemented"},
  };
  for (const Case& c : cases) {
    Result<ParsedCall> call = parseSchemeRequest(c.request);
    ASSERT_FALSE(call.ok()) << c.what;
    EXPECT_EQ(call.error().message, c.error) << c.what;
  }
}

TEST(SchemeRequest, ChecksRunInOrderSoTheFirstProblemIsReported) {
  SchemeRequest badTypeNoKey = with("Content-Type", "?");
  // `with` starts again from `wellFormed`, so it cannot add a second problem; this copies the
  // request that already has the bad type and drops its key as well. The type is checked first, so
  // its text wins.
  badTypeNoKey = [&] {
    SchemeRequest r = badTypeNoKey;
    Headers h;
    for (const auto& [k, v] : r.headers.entries()) {
      if (k != "Bridge-Invoke-Key") h.add(k, v);
    }
    r.headers = h;
    return r;
  }();
  EXPECT_EQ(parseSchemeRequest(badTypeNoKey).error().message, "unknown content type");

  SchemeRequest noOrigin = with("Origin", std::nullopt);
  EXPECT_EQ(parseSchemeRequest(noOrigin).error().message, "missing Origin header");
}

TEST(SchemeRequest, AbsentOrNonTextContentTypeReadsTheBodyAsRawBytes) {
  // The control character 0x01 makes the second value unreadable as text, so it is treated like an
  // absent header and not as an unknown type.
  for (const std::optional<std::string>& type :
       {std::optional<std::string>(), std::optional<std::string>("\x01x/y")}) {
    SchemeRequest request = with("Content-Type", type);
    // The length is given because the first byte is zero, where a plain C string would end.
    request.body = std::string("\x00\xFF{", 3);
    Result<ParsedCall> call = parseSchemeRequest(request);
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_EQ(std::get<Bytes>(call->body), (Bytes{0x00, 0xFF, '{'}));
  }
}

TEST(SchemeRequest, AnEmptyJsonBodyIsAnEmptyObjectAndBadJsonGivesTheParserMessage) {
  // Despite the mixed case and the parameter, this reduces to `application/json`.
  SchemeRequest empty = with("Content-Type", "Application/JSON; charset=utf-8");
  empty.body.clear();
  Result<ParsedCall> call = parseSchemeRequest(empty);
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(std::get<Json>(call->body), Json::object());

  SchemeRequest bad = wellFormed();
  bad.body = "{\"a\":";
  Result<ParsedCall> failed = parseSchemeRequest(bad);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find("parse error"), std::string::npos) << failed.error().message;

  SchemeRequest deep = wellFormed();
  // The brackets are balanced, so it is the nesting that is refused and not the syntax.
  deep.body = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_EQ(parseSchemeRequest(deep).error().message, "recursion limit exceeded");
}

TEST(SchemeRequest, ThePathIsPercentDecodedWithInvalidUtf8Replaced) {
  SchemeRequest request = wellFormed();
  // The byte 0xFF cannot occur in UTF-8, so it comes out as U+FFFD, whose encoding is EF BF BD.
  request.path = "/plugin:a%7Cb%FF";
  Result<ParsedCall> call = parseSchemeRequest(request);
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->command, "plugin:a|b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace halvex::ipc
