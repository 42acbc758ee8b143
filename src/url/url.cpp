/*
 * Converts URLs between two forms: the parser's UrlRecord, with its components apart, and Url, one
 * href string with offsets into it. Parsing fills a record, checks that its length fits the
 * offsets and builds the Url; a setter takes the Url apart, changes one field and rebuilds it.
 * Component text is read back as slices of href_. The two parse functions work in per-thread
 * scratch records, which must not be in use by an outer parse on the same thread.
 */
#include "url/url.h"

#include "url/url_encode.h"
#include "url/url_parser.h"
#include "url/url_record.h"

namespace halvex::url {

// Converts between the parser's record and the serialised form `Url` keeps.
class UrlBuilder {
 public:
  // Whether the serialisation stays within the 32-bit offsets `Url` keeps (with room for the
  // separators and the port).
  static bool fits(const UrlRecord& r) {
    // Widening the first operand makes the whole sum 64-bit, so it cannot wrap where size_t has 32
    // bits.
    const uint64_t total = uint64_t{r.scheme.size()} + r.username.size() + r.password.size() + r.host.size() +
                           r.path.size() + r.query.size() + r.fragment.size();
    // The separators and port add at most 13 bytes: ":", "//", ":", "@", ":65535", "?" and "#". So
    // 64 leaves room, and no offset can equal kNone, which marks an absent part.
    return total < Url::kNone - 64;
  }

  static Url build(const UrlRecord& r) {
    Url url;
    std::string& href = url.href_;
    href.clear();
    href.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() + r.path.size() +
                 r.query.size() + r.fragment.size() + 16);
    href.append(r.scheme);
    url.schemeEnd_ = size(href);
    href.push_back(':');
    url.hasHost_ = r.hasHost;
    url.opaquePath_ = r.opaquePath;
    url.port_ = r.port;
    if (r.hasHost) {
      href.append("//");
      href.append(r.username);
      url.usernameEnd_ = size(href);
      if (!r.password.empty()) {
        href.push_back(':');
        url.passwordBegin_ = size(href);
        href.append(r.password);
      } else {
        url.passwordBegin_ = size(href);
      }
      url.passwordEnd_ = size(href);
      if (r.includesCredentials()) href.push_back('@');
      url.hostBegin_ = size(href);
      href.append(r.host);
      url.hostEnd_ = size(href);
      if (r.port) {
        href.push_back(':');
        href.append(std::to_string(*r.port));
      }
    } else {
      // These offsets all sit just after the scheme's ":", which makes the host and credential
      // slices empty.
      url.usernameEnd_ = url.passwordBegin_ = url.passwordEnd_ = url.hostBegin_ = url.hostEnd_ = size(href);
      // Without a host, a path starting with an empty segment would read back as an authority.
      if (!r.opaquePath && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') href.append("/.");
    }
    // Taken after the "/." guard, so pathname() leaves it out: scheme "x" with path "//a" becomes
    // "x:/.//a" with pathBegin_ 4.
    url.pathBegin_ = size(href);
    href.append(r.path);
    url.queryBegin_ = Url::kNone;
    if (r.hasQuery) {
      url.queryBegin_ = size(href);
      href.push_back('?');
      href.append(r.query);
    }
    url.fragmentBegin_ = Url::kNone;
    if (r.hasFragment) {
      url.fragmentBegin_ = size(href);
      href.push_back('#');
      href.append(r.fragment);
    }
    return url;
  }

  // The reverse of build(). The record may be a reused scratch one, so absent components are
  // emptied as well, or the last URL's text would show through.
  static void decompose(const Url& url, UrlRecord& r) {
    const std::string_view href = url.href_;
    r.scheme.assign(href.substr(0, url.schemeEnd_));
    r.hasHost = url.hasHost_;
    if (url.hasHost_) {
      r.username.assign(url.slice(url.schemeEnd_ + 3, url.usernameEnd_));
      r.password.assign(url.slice(url.passwordBegin_, url.passwordEnd_));
      r.host.assign(url.slice(url.hostBegin_, url.hostEnd_));
    } else {
      r.username.clear();
      r.password.clear();
      r.host.clear();
    }
    r.port = url.port_;
    r.path.assign(url.slice(url.pathBegin_, url.pathEnd()));
    r.opaquePath = url.opaquePath_;
    r.hasQuery = url.queryBegin_ != Url::kNone;
    r.query.assign(r.hasQuery ? url.slice(url.queryBegin_ + 1, url.queryEnd()) : std::string_view());
    r.hasFragment = url.fragmentBegin_ != Url::kNone;
    r.fragment.assign(r.hasFragment ? url.slice(url.fragmentBegin_ + 1, size(href)) : std::string_view());
  }

 private:
  static uint32_t size(std::string_view s) { return static_cast<uint32_t>(s.size()); }
};

namespace {

// Scratch records reused by every parse on a thread, so that parsing allocates only the result's href.
UrlRecord& scratchRecord() {
  thread_local UrlRecord record;
  return record;
}

UrlRecord& scratchBase() {
  thread_local UrlRecord record;
  return record;
}

}  // namespace

Url::Url() : href_(":") {
  // The href is the lone ":", at index 0, so everything after the scheme starts and ends at 1.
  usernameEnd_ = passwordBegin_ = passwordEnd_ = hostBegin_ = hostEnd_ = pathBegin_ = 1;
}

std::string_view Url::slice(uint32_t begin, uint32_t end) const {
  return std::string_view(href_).substr(begin, end - begin);
}

uint32_t Url::queryEnd() const {
  return fragmentBegin_ != kNone ? fragmentBegin_ : static_cast<uint32_t>(href_.size());
}

// A path stops at "?", failing that at "#", failing that at the end of href_.
uint32_t Url::pathEnd() const {
  return queryBegin_ != kNone ? queryBegin_ : queryEnd();
}

std::string Url::protocol() const {
  return std::string(slice(0, schemeEnd_ + 1));
}
std::string Url::scheme() const {
  return std::string(slice(0, schemeEnd_));
}
std::string Url::username() const {
  // Without a host, schemeEnd_ + 3 lies past usernameEnd_: for "x:" that is 4 against 2, so the
  // slice must not be taken.
  return hasHost_ ? std::string(slice(schemeEnd_ + 3, usernameEnd_)) : "";
}
std::string Url::password() const {
  return std::string(slice(passwordBegin_, passwordEnd_));
}
std::string Url::hostname() const {
  return std::string(slice(hostBegin_, hostEnd_));
}
std::string Url::host() const {
  // Runs up to the path to take in ":port". Without a host the same range can hold the "/." guard,
  // hence the check.
  return hasHost_ ? std::string(slice(hostBegin_, pathBegin_)) : "";
}
std::string Url::port() const {
  return port_ ? std::to_string(*port_) : "";
}
std::string Url::pathname() const {
  return std::string(slice(pathBegin_, pathEnd()));
}

std::string Url::search() const {
  // A length of 1 is a bare "?", which reads as "" here, while query() still tells it from no
  // query.
  if (queryBegin_ == kNone || queryEnd() - queryBegin_ == 1) return "";
  return std::string(slice(queryBegin_, queryEnd()));
}

std::string Url::hash() const {
  if (fragmentBegin_ == kNone || href_.size() - fragmentBegin_ == 1) return "";
  return std::string(slice(fragmentBegin_, static_cast<uint32_t>(href_.size())));
}

std::optional<std::string> Url::query() const {
  if (queryBegin_ == kNone) return std::nullopt;
  return std::string(slice(queryBegin_ + 1, queryEnd()));
}

std::optional<std::string> Url::fragment() const {
  if (fragmentBegin_ == kNone) return std::nullopt;
  return std::string(slice(fragmentBegin_ + 1, static_cast<uint32_t>(href_.size())));
}

std::string Url::origin() const {
  const std::string_view scheme = slice(0, schemeEnd_);
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
    return std::string(slice(0, schemeEnd_ + 1)) + "//" + host();
  }
  if (scheme == "blob") {
    // A blob URL's origin is that of the URL it wraps, when that is a web URL.
    auto inner = parse(slice(pathBegin_, pathEnd()));
    // The inner URL is http or https, so its origin() returns from the first branch and the
    // recursion stops after one level.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  return "null";
}

void Url::setUsername(std::string_view value) {
  if (!hasHost_ || hostBegin_ == hostEnd_ || scheme() == "file") return;
  UrlRecord record;
  // A new username moves the offsets after it, so the URL is taken apart and rebuilt. value may
  // point into this URL's own href, as it is encoded into the record before *this is replaced.
  UrlBuilder::decompose(*this, record);
  record.username.clear();
  appendPercentEncoded(record.username, value, EncodeSet::Userinfo);
  *this = UrlBuilder::build(record);
}

void Url::setPassword(std::string_view value) {
  if (!hasHost_ || hostBegin_ == hostEnd_ || scheme() == "file") return;
  UrlRecord record;
  UrlBuilder::decompose(*this, record);
  record.password.clear();
  appendPercentEncoded(record.password, value, EncodeSet::Userinfo);
  *this = UrlBuilder::build(record);
}

Result<Url> parse(std::string_view input, const Url* base) {
  UrlRecord& record = scratchRecord();
  record.clear();
  UrlRecord* baseRecord = nullptr;
  if (base) {
    baseRecord = &scratchBase();
    UrlBuilder::decompose(*base, *baseRecord);
  }
  auto parsed = runBasicParser(input, baseRecord, record, std::nullopt);
  if (!parsed) return parsed.error();
  // Must come before build(), which cuts sizes to 32 bits without a check.
  if (!UrlBuilder::fits(record)) return fail("invalid URL: too long");
  return UrlBuilder::build(record);
}

Result<void> parseWithStateOverride(std::string_view input, Url& url, ParserState state) {
  // A path list and an opaque path never turn into one another, and a URL with an opaque path has no
  // host or port: the setters leave such URLs alone, and so does this.
  const bool forPathList = state == ParserState::Authority || state == ParserState::Host ||
                           state == ParserState::Hostname || state == ParserState::Port ||
                           state == ParserState::PathStart || state == ParserState::Path;
  // Host on "mailto:x" fails here, and so does OpaquePath on a URL with a path list.
  if ((forPathList && url.hasOpaquePath()) || (state == ParserState::OpaquePath && !url.hasOpaquePath())) {
    return fail("invalid URL: the state does not apply to this URL's path");
  }
  // The work happens in the scratch record and url is assigned last, so a failure on the way
  // leaves url as it was.
  UrlRecord& record = scratchRecord();
  UrlBuilder::decompose(url, record);
  // The setters and the URL Pattern canonicalisers all start these states from an empty component.
  if (state == ParserState::PathStart) record.path.clear();
  if (state == ParserState::Query) record.query.clear();
  if (state == ParserState::Fragment) record.fragment.clear();
  auto parsed = runBasicParser(input, nullptr, record, state);
  if (!parsed) return parsed;
  if (!UrlBuilder::fits(record)) return fail("invalid URL: too long");
  url = UrlBuilder::build(record);
  return {};
}

bool sameOrigin(const Url& a, const Url& b) {
  const std::string origin = a.origin();
  // Testing one side is enough: if just b is opaque, its "null" differs from a's origin.
  return origin != "null" && origin == b.origin();
}

std::string percentDecode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  appendPercentDecoded(out, input);
  return out;
}

bool isSpecialScheme(std::string_view scheme) {
  // file is special but has no default port, so it needs its own test.
  return scheme == "file" || defaultPort(scheme).has_value();
}

std::optional<uint16_t> defaultPort(std::string_view scheme) {
  // Dispatch on the length first: the parser asks this for every URL it reads.
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return 80;
      break;
    case 3:
      if (scheme == "wss") return 443;
      if (scheme == "ftp") return 21;
      break;
    case 4:
      if (scheme == "http") return 80;
      break;
    case 5:
      if (scheme == "https") return 443;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace halvex::url
