// The basic URL parser as a byte-wise state machine. Every state decision is on an ASCII code point, so
// working on UTF-8 bytes gives the same result as working on code points: a non-ASCII code point is only
// ever copied or percent-encoded, and percent-encoding its bytes one by one is its UTF-8 percent-encoding.
#include "url/url_parser.h"

#include <cstdint>
#include <string>

#include "url/url_encode.h"
#include "url/url_host.h"

namespace halvex::url {
namespace {

// Lies outside 0 to 255, so the end of input differs from every byte, a NUL included.
constexpr int kEof = -1;

bool isC0ControlOrSpace(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
bool isTabOrNewline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

// Lower-cases the first argument alone, so the second must already be in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (toAsciiLower(a[i]) != b[i]) return false;
  }
  return true;
}

bool isSingleDotSegment(std::string_view s) {
  return s == "." || equalsIgnoringCase(s, "%2e");
}

// Escaped dots count as dots, in any mix: "/a/%2E./b" is treated like "/a/../b".
bool isDoubleDotSegment(std::string_view s) {
  return s == ".." || equalsIgnoringCase(s, ".%2e") || equalsIgnoringCase(s, "%2e.") ||
         equalsIgnoringCase(s, "%2e%2e");
}

Error invalid(const char* reason) {
  return fail(std::string("invalid URL: ") + reason);
}

// The parser's working state, so that each state is a small member function instead of one long loop.
class Parser {
 public:
  // The parser keeps a view of the input, the base pointer and a reference to the record, so all
  // three must outlive it. With a state override, special_ has to come from the record, because
  // the scheme states may not run.
  Parser(std::string_view input, const UrlRecord* base, UrlRecord& url,
         std::optional<ParserState> stateOverride)
      : in_(input),
        n_(static_cast<int64_t>(input.size())),
        base_(base),
        url_(url),
        override_(stateOverride),
        state_(stateOverride.value_or(ParserState::SchemeStart)),
        special_(url.special()) {}

  Result<void> run();

 private:
  // Continue moves on to the next byte, Return ends the parse early with success, and Fail ends it
  // with the text in failure_.
  enum class Step { Continue, Return, Fail };

  // Going through unsigned char matters: a byte 0xFF read as a signed char would equal kEof.
  // Positions before the start or past the end are allowed.
  int at(int64_t i) const { return i >= 0 && i < n_ ? static_cast<unsigned char>(in_[i]) : kEof; }
  std::string_view rest(int64_t from) const {
    return from < n_ ? in_.substr(static_cast<size_t>(from)) : std::string_view();
  }
  bool remainingStartsWith(char c) const { return at(p_ + 1) == c; }
  bool isSlash(int c) const { return c == '/' || (special_ && c == '\\'); }
  // The scheme and special_ must change together, since slash handling, host parsing and query
  // encoding all read the flag.
  void setScheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = isSpecialScheme(scheme);
  }
  // Called with p_ on the "?", or with p_ placed so that the next step reads the byte after it.
  // Clearing drops a query copied from the base.
  void startQuery() {
    url_.query.clear();
    url_.hasQuery = true;
    state_ = ParserState::Query;
  }
  void startFragment() {
    url_.fragment.clear();
    url_.hasFragment = true;
    state_ = ParserState::Fragment;
  }
  // The end of the run of bytes from p_ that a state would handle one at a time without changing state.
  template <class Stop>
  int64_t runEnd(Stop stop) const {
    // Callers append the run and set p_ to its end minus one, because the main loop then adds one
    // and lands on the byte that stopped it.
    int64_t end = p_;
    while (end < n_ && !stop(in_[end])) ++end;
    return end;
  }

  Step schemeStart(int c);
  Step scheme(int c);
  Step noScheme(int c);
  Step relative(int c);
  Step relativeSlash(int c);
  Step authority(int c);
  Step host(int c);
  Step port(int c);
  Step file(int c);
  Step fileSlash(int c);
  Step fileHost(int c);
  Step pathStart(int c);
  Step path(int c);
  Step opaquePath(int c);
  Step query(int c);
  Step fragment(int c);

  std::string_view in_;
  int64_t n_;
  // Signed, because a state hands its byte to another state by stepping back, which gives -1 at
  // the first byte.
  int64_t p_ = 0;
  const UrlRecord* base_;
  UrlRecord& url_;
  // When set, the parse starts in this state and updates an existing record instead of reading a
  // whole URL.
  std::optional<ParserState> override_;
  ParserState state_;
  bool special_;
  // Set at the first "@" in the authority; a host must follow from then on.
  bool atSignSeen_ = false;
  // A colon inside "[...]" belongs to an IPv6 address and does not start a port.
  bool insideBrackets_ = false;
  // Set once a colon has split the user info; everything up to the last "@" then goes to the
  // password.
  bool passwordTokenSeen_ = false;
  const char* failure_ = "";
  // Text of the token being read. States empty it before handing over, except where a drive letter
  // read as a file host is passed on to the path state.
  std::string buffer_;
};

// The end of input is handed to the states as kEof, so pending text gets finished. A state that
// wants another one to see the same byte, or kEof, decrements p_; this also keeps p_ below n_, so
// the loop goes round again.
Result<void> Parser::run() {
  for (p_ = 0;; ++p_) {
    const int c = at(p_);
    Step step = Step::Continue;
    switch (state_) {
      case ParserState::SchemeStart:
        step = schemeStart(c);
        break;
      case ParserState::Scheme:
        step = scheme(c);
        break;
      case ParserState::NoScheme:
        step = noScheme(c);
        break;
      case ParserState::SpecialRelativeOrAuthority:
        if (c == '/' && remainingStartsWith('/')) {
          state_ = ParserState::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = ParserState::Relative;
          --p_;
        }
        break;
      case ParserState::PathOrAuthority:
        // The scheme state has consumed the first slash. For "a:/b" the byte here is "b", and the
        // path state adds the leading slash itself when it stores the segment.
        if (c == '/') {
          state_ = ParserState::Authority;
        } else {
          state_ = ParserState::Path;
          --p_;
        }
        break;
      case ParserState::Relative:
        step = relative(c);
        break;
      case ParserState::RelativeSlash:
        step = relativeSlash(c);
        break;
      case ParserState::SpecialAuthoritySlashes:
        state_ = ParserState::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remainingStartsWith('/')) {
          ++p_;
        } else {
          --p_;
        }
        break;
      case ParserState::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = ParserState::Authority;
          --p_;
        }
        break;
      case ParserState::Authority:
        step = authority(c);
        break;
      case ParserState::Host:
      case ParserState::Hostname:
        step = host(c);
        break;
      case ParserState::Port:
        step = port(c);
        break;
      case ParserState::File:
        step = file(c);
        break;
      case ParserState::FileSlash:
        step = fileSlash(c);
        break;
      case ParserState::FileHost:
        step = fileHost(c);
        break;
      case ParserState::PathStart:
        step = pathStart(c);
        break;
      case ParserState::Path:
        step = path(c);
        break;
      case ParserState::OpaquePath:
        step = opaquePath(c);
        break;
      case ParserState::Query:
        step = query(c);
        break;
      case ParserState::Fragment:
        step = fragment(c);
        break;
    }
    // Tested before the end of input, so a failure raised at kEof is not lost.
    if (step == Step::Fail) return invalid(failure_);
    if (step == Step::Return || p_ >= n_) return {};
  }
}

Parser::Step Parser::schemeStart(int c) {
  if (c != kEof && isAsciiAlpha(static_cast<char>(c))) {
    buffer_.push_back(toAsciiLower(static_cast<char>(c)));
    state_ = ParserState::Scheme;
  } else if (!override_) {
    state_ = ParserState::NoScheme;
    --p_;
  } else {
    failure_ = "the scheme must start with a letter";
    return Step::Fail;
  }
  return Step::Continue;
}

Parser::Step Parser::scheme(int c) {
  auto isSchemeChar = [](char ch) {
    return isAsciiAlpha(ch) || isAsciiDigit(ch) || ch == '+' || ch == '-' || ch == '.';
  };
  // The first letter is already in the buffer; take the rest of the run and lower-case just the
  // part added.
  if (c != kEof && isSchemeChar(static_cast<char>(c))) {
    const int64_t end = runEnd([&](char ch) { return !isSchemeChar(ch); });
    const size_t from = buffer_.size();
    buffer_.append(in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)));
    for (size_t i = from; i < buffer_.size(); ++i) buffer_[i] = toAsciiLower(buffer_[i]);
    p_ = end - 1;
    return Step::Continue;
  }
  if (c == ':') {
    if (override_) {
      // A scheme change through the setter may not change specialness, nor make a URL with
      // credentials, a port or an empty host a file URL.
      if (special_ != isSpecialScheme(buffer_)) return Step::Return;
      if ((url_.includesCredentials() || url_.port) && buffer_ == "file") return Step::Return;
      if (url_.scheme == "file" && url_.hasHost && url_.host.empty()) return Step::Return;
    }
    setScheme(buffer_);
    if (override_) {
      // A port that is the default of the new scheme is dropped: changing https to http on port 80
      // leaves no port.
      if (url_.port && url_.port == defaultPort(url_.scheme)) url_.port.reset();
      return Step::Return;
    }
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = ParserState::File;
    } else if (special_ && base_ && base_->scheme == url_.scheme) {
      state_ = ParserState::SpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = ParserState::SpecialAuthoritySlashes;
    } else if (remainingStartsWith('/')) {
      state_ = ParserState::PathOrAuthority;
      ++p_;
    } else {
      // No slash follows the colon, as in "mailto:x", so the rest is one opaque string with no
      // segments.
      url_.path.clear();
      url_.opaquePath = true;
      state_ = ParserState::OpaquePath;
    }
    return Step::Continue;
  }
  // A byte that cannot be in a scheme shows that this was a relative reference such as "foo/bar".
  // Drop the buffer and start over; the loop turns -1 into 0.
  if (!override_) {
    buffer_.clear();
    state_ = ParserState::NoScheme;
    p_ = -1;
    return Step::Continue;
  }
  failure_ = "invalid scheme";
  return Step::Fail;
}

Parser::Step Parser::noScheme(int c) {
  // An opaque path has no segments to resolve against, so such a base accepts nothing but a
  // fragment.
  if (!base_ || (base_->opaquePath && c != '#')) {
    failure_ = "a relative URL needs a base URL";
    return Step::Fail;
  }
  if (base_->opaquePath) {
    setScheme(base_->scheme);
    url_.path = base_->path;
    url_.opaquePath = true;
    url_.query = base_->query;
    url_.hasQuery = base_->hasQuery;
    startFragment();
  } else {
    // A file base needs the file state, which knows about drive letters.
    state_ = base_->scheme != "file" ? ParserState::Relative : ParserState::File;
    --p_;
  }
  return Step::Continue;
}

Parser::Step Parser::relative(int c) {
  if (!base_) {  // only reachable through a state override, which has no base
    failure_ = "a relative URL needs a base URL";
    return Step::Fail;
  }
  // Must come before the slash test, which depends on whether the scheme is special.
  setScheme(base_->scheme);
  if (isSlash(c)) {
    state_ = ParserState::RelativeSlash;
    return Step::Continue;
  }
  // Copy everything first, then discard what the reference replaces. An empty reference keeps the
  // whole copy, query included; the base's fragment is not copied.
  url_.username = base_->username;
  url_.password = base_->password;
  url_.host = base_->host;
  url_.hasHost = base_->hasHost;
  url_.port = base_->port;
  url_.path = base_->path;
  url_.query = base_->query;
  url_.hasQuery = base_->hasQuery;
  if (c == '?') {
    startQuery();
  } else if (c == '#') {
    startFragment();
  } else if (c != kEof) {
    // A path reference drops the base's query and last segment: "c" against "/a/b?q" gives "/a/c".
    url_.query.clear();
    url_.hasQuery = false;
    url_.shortenPath();
    state_ = ParserState::Path;
    --p_;
  }
  return Step::Continue;
}

Parser::Step Parser::relativeSlash(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = ParserState::SpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = ParserState::Authority;
  } else if (!base_) {  // only reachable through a state override, which has no base
    failure_ = "a relative URL needs a base URL";
    return Step::Fail;
  } else {
    // One slash keeps the base's authority but not its path, so "/x" starts again from the root.
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.hasHost = base_->hasHost;
    url_.port = base_->port;
    state_ = ParserState::Path;
    --p_;
  }
  return Step::Continue;
}

Parser::Step Parser::authority(int c) {
  if (c == '@') {
    // An earlier "@" turns out to be part of the user info. In "a@b@c" the second "@" finds "b" in
    // the buffer and appends "%40b", giving the username "a%40b".
    if (atSignSeen_) buffer_.insert(0, "%40");
    atSignSeen_ = true;
    std::string_view userinfo = buffer_;
    if (!passwordTokenSeen_) {
      // The first colon splits name from password, and later ones are escaped: "u:p:q" gives the
      // password "p%3Aq".
      const size_t colon = userinfo.find(':');
      appendPercentEncoded(url_.username, userinfo.substr(0, colon), EncodeSet::Userinfo);
      if (colon == std::string_view::npos) {
        userinfo = {};
      } else {
        passwordTokenSeen_ = true;
        userinfo.remove_prefix(colon + 1);
      }
    }
    appendPercentEncoded(url_.password, userinfo, EncodeSet::Userinfo);
    buffer_.clear();
  } else if (c == kEof || c == '?' || c == '#' || isSlash(c)) {
    if (atSignSeen_ && buffer_.empty()) {
      failure_ = "missing host";
      return Step::Fail;
    }
    p_ -= static_cast<int64_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = ParserState::Host;
  } else {
    const int64_t end =
        runEnd([this](char ch) { return ch == '@' || ch == '?' || ch == '#' || isSlash(ch); });
    buffer_.append(in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)));
    p_ = end - 1;
  }
  return Step::Continue;
}

Parser::Step Parser::host(int c) {
  // A file URL has its own host rules, so the override is redirected and the same byte is read
  // again.
  if (override_ && url_.scheme == "file") {
    --p_;
    state_ = ParserState::FileHost;
  } else if (c == ':' && !insideBrackets_) {
    if (buffer_.empty()) {
      failure_ = "missing host";
      return Step::Fail;
    }
    if (override_ == ParserState::Hostname) {
      failure_ = "a hostname cannot have a port";
      return Step::Fail;
    }
    if (!parseHost(buffer_, !special_, url_.host)) {
      failure_ = "invalid host";
      return Step::Fail;
    }
    url_.hasHost = true;
    buffer_.clear();
    state_ = ParserState::Port;
  } else if (c == kEof || c == '?' || c == '#' || isSlash(c)) {
    // Steps back so that the path start state sees the terminator.
    --p_;
    if (special_ && buffer_.empty()) {
      failure_ = "missing host";
      return Step::Fail;
    }
    if (override_ && buffer_.empty() && (url_.includesCredentials() || url_.port)) {
      failure_ = "missing host";
      return Step::Fail;
    }
    if (!parseHost(buffer_, !special_, url_.host)) {
      failure_ = "invalid host";
      return Step::Fail;
    }
    url_.hasHost = true;
    buffer_.clear();
    state_ = ParserState::PathStart;
    if (override_) return Step::Return;
  } else {
    if (c == '[') insideBrackets_ = true;
    if (c == ']') insideBrackets_ = false;
    // The current byte may itself be a bracket or a colon, which would end the run at once. Start
    // the run after it and append from one byte earlier, so each step consumes at least that byte.
    ++p_;
    const int64_t end = runEnd([this](char ch) {
      return ch == ':' || ch == '[' || ch == ']' || ch == '?' || ch == '#' || isSlash(ch);
    });
    buffer_.append(in_.substr(static_cast<size_t>(p_ - 1), static_cast<size_t>(end - p_ + 1)));
    p_ = end - 1;
  }
  return Step::Continue;
}

Parser::Step Parser::port(int c) {
  if (c != kEof && isAsciiDigit(static_cast<char>(c))) {
    const int64_t end = runEnd([](char ch) { return !isAsciiDigit(ch); });
    buffer_.append(in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)));
    p_ = end - 1;
    return Step::Continue;
  }
  // With an override a non-digit of any kind ends the port, so "8080abc" sets 8080.
  if (c == kEof || c == '?' || c == '#' || isSlash(c) || override_) {
    if (!buffer_.empty()) {
      uint32_t value = 0;
      for (char digit : buffer_) {
        value = value * 10 + static_cast<uint32_t>(digit - '0');
        // Checked after each digit, so the value stays below 655360 and cannot wrap however long
        // the text. Leading zeros are harmless.
        if (value > 65535) {
          failure_ = "port out of range";
          return Step::Fail;
        }
      }
      const auto port = static_cast<uint16_t>(value);
      if (defaultPort(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = port;
      }
      buffer_.clear();
      if (override_) return Step::Return;
    }
    if (override_) {
      failure_ = "invalid port";
      return Step::Fail;
    }
    state_ = ParserState::PathStart;
    --p_;
    return Step::Continue;
  }
  failure_ = "invalid port";
  return Step::Fail;
}

Parser::Step Parser::file(int c) {
  setScheme("file");
  // A file URL has a host even when it is empty, which differs from having none.
  url_.host.clear();
  url_.hasHost = true;
  if (c == '/' || c == '\\') {
    state_ = ParserState::FileSlash;
  } else if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    url_.hasHost = base_->hasHost;
    url_.path = base_->path;
    url_.query = base_->query;
    url_.hasQuery = base_->hasQuery;
    if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      url_.query.clear();
      url_.hasQuery = false;
      // A reference that names a drive replaces the whole base path. Otherwise it is resolved
      // against the base's last segment as usual.
      if (!startsWithWindowsDriveLetter(rest(p_))) {
        url_.shortenPath();
      } else {
        url_.path.clear();
      }
      state_ = ParserState::Path;
      --p_;
    }
  } else {
    state_ = ParserState::Path;
    --p_;
  }
  return Step::Continue;
}

Parser::Step Parser::fileSlash(int c) {
  if (c == '/' || c == '\\') {
    state_ = ParserState::FileHost;
    return Step::Continue;
  }
  if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    url_.hasHost = base_->hasHost;
    const std::string_view baseDrive = base_->firstSegment();
    if (!startsWithWindowsDriveLetter(rest(p_)) && isWindowsDriveLetter(baseDrive, true)) {
      url_.path.push_back('/');
      url_.path.append(baseDrive);
    }
  }
  state_ = ParserState::Path;
  --p_;
  return Step::Continue;
}

Parser::Step Parser::fileHost(int c) {
  if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
    --p_;
    // The buffer is deliberately not cleared in this case: the path state finds "C|" in it, stores
    // it as the first segment and changes the bar to a colon.
    if (!override_ && isWindowsDriveLetter(buffer_, false)) {
      // "file://C|/x": the drive letter is the first path segment, not a host.
      state_ = ParserState::Path;
    } else if (buffer_.empty()) {
      url_.host.clear();
      url_.hasHost = true;
      if (override_) return Step::Return;
      state_ = ParserState::PathStart;
    } else {
      if (!parseHost(buffer_, false, url_.host)) {
        failure_ = "invalid host";
        return Step::Fail;
      }
      if (url_.host == "localhost") url_.host.clear();
      url_.hasHost = true;
      if (override_) return Step::Return;
      buffer_.clear();
      state_ = ParserState::PathStart;
    }
  } else {
    buffer_.push_back(static_cast<char>(c));
  }
  return Step::Continue;
}

Parser::Step Parser::pathStart(int c) {
  if (special_) {
    state_ = ParserState::Path;
    if (c != '/' && c != '\\') --p_;
  } else if (!override_ && c == '?') {
    startQuery();
  } else if (!override_ && c == '#') {
    startFragment();
  } else if (c != kEof) {
    state_ = ParserState::Path;
    if (c != '/') --p_;
  } else if (override_ && !url_.hasHost) {
    url_.path.push_back('/');
  }
  return Step::Continue;
}

Parser::Step Parser::path(int c) {
  const bool slash = isSlash(c);
  if (c == kEof || slash || (!override_ && (c == '?' || c == '#'))) {
    if (isDoubleDotSegment(buffer_)) {
      url_.shortenPath();
      // With no slash after it, a dot segment still stands for a directory: "/a/b/.." becomes
      // "/a/" and "/a/." becomes "/a/".
      if (!slash) url_.path.push_back('/');
    } else if (isSingleDotSegment(buffer_)) {
      if (!slash) url_.path.push_back('/');
    } else {
      // Applies to the first segment of a file path, so "C|" is stored as "C:".
      if (url_.scheme == "file" && url_.path.empty() && isWindowsDriveLetter(buffer_, false))
        buffer_[1] = ':';
      // Each segment brings its own leading slash. An empty one at the end of input is what keeps
      // the trailing slash of "/a/".
      url_.path.push_back('/');
      url_.path.append(buffer_);
    }
    buffer_.clear();
    if (c == '?') startQuery();
    if (c == '#') startFragment();
  } else {
    const int64_t end = runEnd([this](char ch) {
      return isSlash(static_cast<unsigned char>(ch)) || (!override_ && (ch == '?' || ch == '#'));
    });
    const std::string_view run = in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_));
    // A whole segment that cannot be a dot segment or a drive letter goes straight into the path, and
    // its terminator is handled here, saving a copy through the buffer for the common case.
    if (buffer_.empty() && run[0] != '.' && run[0] != '%' && !(url_.path.empty() && url_.scheme == "file")) {
      url_.path.push_back('/');
      appendPercentEncoded(url_.path, run, EncodeSet::Path);
      // Set to the end itself, not one before it, so the terminator is skipped. At the end of
      // input this stops the main loop; seeing kEof here would add a second slash and turn "/a"
      // into "/a/".
      p_ = end;
      const int terminator = at(end);
      if (terminator == '?') startQuery();
      if (terminator == '#') startFragment();
      return Step::Continue;
    }
    // Encoding leaves "." and "%" alone, so the dot segment tests still recognise "%2e" in the
    // buffer.
    appendPercentEncoded(buffer_, run, EncodeSet::Path);
    p_ = end - 1;
  }
  return Step::Continue;
}

Parser::Step Parser::opaquePath(int c) {
  if (c == '?') {
    startQuery();
  } else if (c == '#') {
    startFragment();
  } else if (c == ' ') {
    // A space just before the query or fragment is escaped so that the path cannot end in a space.
    const int next = at(p_ + 1);
    // Of two spaces before a "?", the first stays a space and the second becomes "%20".
    url_.path.append(next == '?' || next == '#' ? "%20" : " ");
  } else if (c != kEof) {
    const int64_t end = runEnd([](char ch) { return ch == '?' || ch == '#' || ch == ' '; });
    appendPercentEncoded(url_.path, in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)),
                         EncodeSet::C0Control);
    p_ = end - 1;
  }
  return Step::Continue;
}

Parser::Step Parser::query(int c) {
  // Set even when nothing follows, so a URL ending in "?" has an empty query rather than none.
  url_.hasQuery = true;
  if (!override_ && c == '#') {
    startFragment();
  } else if (c != kEof) {
    // With an override "#" does not end the query; it is in both query sets and is written as
    // "%23".
    const int64_t end = runEnd([this](char ch) { return !override_ && ch == '#'; });
    appendPercentEncoded(url_.query, in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)),
                         special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
    p_ = end - 1;
  }
  return Step::Continue;
}

Parser::Step Parser::fragment(int c) {
  url_.hasFragment = true;
  if (c != kEof) {
    // Nothing ends a fragment, so the rest is taken in one go, and a further "#" is kept
    // unescaped. The next step sees kEof and stops.
    appendPercentEncoded(url_.fragment, rest(p_), EncodeSet::Fragment);
    p_ = n_ - 1;
  }
  return Step::Continue;
}

}  // namespace

// The record is updated as the parse goes on, so a failure can leave it partly changed. A caller
// that needs the old value must work on a copy.
Result<void> runBasicParser(std::string_view input, const UrlRecord* base, UrlRecord& url,
                            std::optional<ParserState> stateOverride) {
  // Trimming applies to a whole URL. With an override, a space at either end is part of the value.
  if (!stateOverride) {
    while (!input.empty() && isC0ControlOrSpace(input.front())) input.remove_prefix(1);
    while (!input.empty() && isC0ControlOrSpace(input.back())) input.remove_suffix(1);
  }
  // Declared at this level because the input view points into it until the parser has finished.
  std::string filtered;
  bool hasTabOrNewline = false;
  // Most inputs have no tab or newline, so look first and copy when one is found. They are removed
  // everywhere, not just at the ends: "ht\ntp:" reads as "http:".
  for (char c : input) hasTabOrNewline |= isTabOrNewline(c);
  if (hasTabOrNewline) {
    filtered.reserve(input.size());
    for (char c : input) {
      if (!isTabOrNewline(c)) filtered.push_back(c);
    }
    input = filtered;
  }
  Parser parser(input, base, url, stateOverride);
  return parser.run();
}

}  // namespace halvex::url
