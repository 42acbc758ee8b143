/*
 * Turns a scheme request into a `ParsedCall`, or into the error text of the first check that
 * fails. `parseSchemeRequest` goes through path, content type, key, origin, callback ids and body
 * in that order, so moving a check changes which text a request with two problems gets. Of the
 * helpers, `textHeader` tells an absent header from an unreadable one, and `callbackHeader` adds
 * the numeric check.
 */
#include "ipc/scheme_request.h"

#include <charconv>
#include <optional>

#include "base/ascii.h"
#include "base/json_reader.h"
#include "ipc/utf8.h"

namespace halvex::ipc {
namespace {

// Compared with the output of `mediaTypeEssence`, so both must stay in lower case and without
// parameters.
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// The lower-case "type/subtype" of a media type, or nullopt when the text is not one. Parameters are
// checked for form and then ignored: only the essence decides how the body is read.
std::optional<std::string> mediaTypeEssence(std::string_view text) {
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  // Leaves the shared cursor `i` behind the token. An empty result means that none starts here,
  // which the callers treat as malformed.
  auto token = [&]() -> std::string_view {
    std::size_t start = i;
    while (i < text.size() && base::isHttpTokenChar(text[i])) ++i;
    return text.substr(start, i - start);
  };
  skipSpace();
  std::string_view type = token();
  if (type.empty() || i >= text.size() || text[i] != '/') return std::nullopt;
  ++i;
  std::string_view subtype = token();
  if (subtype.empty()) return std::nullopt;
  skipSpace();
  while (i < text.size()) {
    if (text[i] != ';') return std::nullopt;
    ++i;
    skipSpace();
    // A trailing semicolon is accepted: `text/plain;` gives `text/plain`.
    if (i == text.size()) break;
    if (token().empty() || i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') i += (text[i] == '\\') ? 2 : 1;
      // An escape advances by two, so a backslash as the last character leaves `i` one past the
      // end; hence >= and not ==.
      if (i >= text.size()) return std::nullopt;
      ++i;
    } else if (token().empty()) {
      return std::nullopt;
    }
    skipSpace();
  }
  return base::asciiLowercase(type) + "/" + base::asciiLowercase(subtype);
}

std::optional<std::uint32_t> parseCallbackId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still overflow: 4294967295 is accepted, while 4294967296 comes back with an
  // error code.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A header read as text: absent -> `missing`, not visible ASCII -> `notText`.
Result<std::string_view> textHeader(const Headers& headers, std::string_view name, std::string_view missing,
                                    std::string_view notText) {
  std::optional<std::string_view> value = headers.get(name);
  if (!value) return fail(std::string(missing));
  if (!isVisibleAscii(*value)) return fail(std::string(notText));
  return *value;
}

Result<std::uint32_t> callbackHeader(const Headers& headers, std::string_view name, std::string_view what) {
  std::string label(what);
  Result<std::string_view> text = textHeader(headers, name, "missing " + std::string(name) + " header",
                                             "Bridge " + label + " header value must be a string");
  if (!text) return text.error();
  std::optional<std::uint32_t> id = parseCallbackId(*text);
  // An empty header value ends up here too: it passes as visible ASCII but is no number.
  if (!id) return fail("Bridge " + label + " header value must be a numeric string");
  return *id;
}

}  // namespace

bool isVisibleAscii(std::string_view value) {
  for (char c : value) {
    // Plain `char` may be signed; as unsigned, the byte 0xC3 is 195 and fails the upper bound.
    auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

Result<ParsedCall> parseSchemeRequest(const SchemeRequest& request) {
  ParsedCall call;

  std::string_view path = request.path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Percent-decoding comes first because escapes can produce invalid UTF-8: `%FF` becomes the byte
  // 0xFF, which is then replaced.
  call.command = toValidUtf8(url::percentDecode(path));

  // Stays in force when the header is absent or not visible ASCII; a readable header that is no
  // media type is an error instead.
  std::string contentType(kOctetStream);
  if (std::optional<std::string_view> header = request.headers.get("Content-Type");
      header && isVisibleAscii(*header)) {
    std::optional<std::string> essence = mediaTypeEssence(*header);
    if (!essence) return fail("unknown content type");
    contentType = std::move(*essence);
  }

  Result<std::string_view> key =
      textHeader(request.headers, "Bridge-Invoke-Key", "missing Bridge-Invoke-Key header",
                 "Bridge invoke key header value must be a string");
  if (!key) return key.error();
  call.invokeKey = std::string(*key);

  Result<std::string_view> origin =
      textHeader(request.headers, "Origin", "missing Origin header", "Origin header value must be a string");
  if (!origin) return origin.error();
  Result<url::Url> originUrl = url::parse(*origin);
  if (!originUrl) return fail("Origin header is not a valid URL");
  call.origin = std::move(*originUrl);

  Result<std::uint32_t> callback = callbackHeader(request.headers, "Bridge-Callback", "callback");
  if (!callback) return callback.error();
  call.callback = *callback;
  Result<std::uint32_t> error = callbackHeader(request.headers, "Bridge-Error", "error");
  if (!error) return error.error();
  call.error = *error;

  if (contentType == kOctetStream) {
    call.body = Bytes(request.body.begin(), request.body.end());
  } else if (contentType == kJson) {
    // Empty text is not valid JSON, so it is turned into an empty object before the parser sees
    // it.
    if (request.body.empty()) {
      call.body = Json::object();
    } else {
      Result<Json> json = base::readJsonValue(request.body);
      if (!json) return json.error();
      call.body = std::move(*json);
    }
  } else {
    // A well-formed but unsupported type is refused this late, so a missing key or origin is
    // reported before it.
    return fail("content type " + contentType + " is not implemented");
  }

  call.headers = request.headers;
  return call;
}

}  // namespace halvex::ipc
