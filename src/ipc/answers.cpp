/*
 * Turns a command's answer into one of two forms. The scheme functions fill a response with a
 * status, headers and a body, and share one helper for the CORS headers. callbackScript builds
 * script text instead: raw bytes first become a JSON array, then callbackArgument decides between
 * plain text and a JSON.parse call.
 */
#include "ipc/answers.h"

namespace halvex::ipc {
namespace {

// Every answer of the scheme carries these, or the page's fetch fails its CORS check (and, without the
// expose header, could not read "bridge-response").
void addCorsHeaders(Headers& headers) {
  headers.add("Access-Control-Allow-Origin", "*");
  headers.add("Access-Control-Expose-Headers", "Bridge-Response");
}

}  // namespace

SchemeResponse schemeAnswer(const Answer& answer) {
  SchemeResponse response;
  // An error answer is a 200 too; the page tells it from a result by the "bridge-response" header.
  response.status = 200;
  switch (answer.kind) {
    case Answer::Kind::JsonValue:
      response.headers.add("bridge-response", "ok");
      response.headers.add("Content-Type", "application/json");
      response.body = answer.json;
      break;
    case Answer::Kind::RawBytes:
      response.headers.add("bridge-response", "ok");
      response.headers.add("Content-Type", "application/octet-stream");
      // One block copy: assigning through the iterators copies a large answer byte by byte.
      response.body.assign(reinterpret_cast<const char*>(answer.bytes.data()), answer.bytes.size());
      break;
    case Answer::Kind::Error:
      response.headers.add("bridge-response", "error");
      response.headers.add("Content-Type", "application/json");
      response.body = answer.json;
      break;
  }
  addCorsHeaders(response.headers);
  return response;
}

SchemeResponse schemeFailure(int status, std::string_view text) {
  SchemeResponse response;
  response.status = status;
  response.headers.add("Content-Type", "text/plain");
  addCorsHeaders(response.headers);
  response.body = std::string(text);
  return response;
}

SchemeResponse schemeOptions() {
  SchemeResponse response;
  response.status = 200;
  response.headers.add("Access-Control-Allow-Headers", "*");
  response.headers.add("Content-Type", "text/plain");
  addCorsHeaders(response.headers);
  return response;
}

std::string jsonParseExpression(std::string_view json) {
  std::string out = "JSON.parse('";
  out.reserve(json.size() + 16);
  for (char c : json) {
    // The JavaScript literal consumes one level of backslashes before JSON.parse sees the text, so
    // JSON's own escapes must be doubled to survive.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += "')";
  return out;
}

std::string callbackArgument(std::string_view json) {
  // The size test comes first, so front() is never called on an empty text.
  if (json.size() > kJsonParseThreshold && (json.front() == '{' || json.front() == '[')) {
    // Count the escapes first so that a payload near the limit is never copied just to be thrown away.
    std::size_t escapes = 0;
    for (char c : json) escapes += (c == '\\' || c == '\'') ? 1 : 0;
    // The same length jsonParseExpression will produce: the text, one backslash per escaped
    // character and 14 fixed characters.
    std::size_t length = json.size() + escapes + std::string_view("JSON.parse('')").size();
    if (length < kJsonParseLimit) return jsonParseExpression(json);
  }
  // Short texts, strings, numbers and texts too long to wrap go in as they are, since JSON reads
  // as a JavaScript expression.
  return std::string(json);
}

std::string bytesAsJsonArray(const Bytes& bytes) {
  std::string out;
  // At most three digits and a comma per byte, plus the two brackets: {0, 255} reserves 10 and
  // uses 7.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string callbackScript(std::uint32_t resultId, std::uint32_t errorId, const Answer& answer) {
  // The page registers two ids per call; only the one matching the outcome is called.
  std::uint32_t id = answer.kind == Answer::Kind::Error ? errorId : resultId;
  std::string argument = answer.kind == Answer::Kind::RawBytes
                             ? callbackArgument(bytesAsJsonArray(answer.bytes))
                             : callbackArgument(answer.json);
  std::string script = "window.__BRIDGE_INTERNALS__.runCallback(";
  // The 16 spare characters cover an id of up to 10 digits, the comma and space, and the closing
  // parenthesis.
  script.reserve(script.size() + argument.size() + 16);
  script += std::to_string(id);
  script += ", ";
  script += argument;
  script += ')';
  return script;
}

}  // namespace halvex::ipc
