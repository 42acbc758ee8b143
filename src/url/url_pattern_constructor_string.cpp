// The constructor string parser: finds where each component of "https://user@host:8080/path?q#h" begins
// and ends without interpreting pattern syntax inside them. It runs over lenient tokens, so that "{...}"
// groups, ":names" and "(regexps)" are skipped as units and a "?" modifier is not taken for the search
// separator.
#include <optional>
#include <vector>

#include "url/url_pattern.h"
#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_text.h"
#include "url/url_pattern_tokenizer.h"

namespace halvex::url {
namespace {

using pattern_internal::Token;
using pattern_internal::TokenType;

// Init looks for a protocol and Authority looks for an "@"; neither stores text. Both rewind once
// they know which component comes first, and the scan then repeats in that component's state.
enum class State {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> run() {
    while (tokenIndex_ < tokens_.size()) {
      // One step forward is the default. changeState() and rewind() set this to 0 because they
      // have already placed tokenIndex_ on the token to look at next.
      tokenIncrement_ = 1;
      if (tokens_[tokenIndex_].type == TokenType::End) {
        // No protocol was found, so the text is relative. The first token decides where it starts:
        // "#h" is a hash, "?q" a search, anything else a pathname.
        if (state_ == State::Init) {
          rewind();
          if (isHashPrefix()) {
            changeState(State::Hash, 1);
          } else if (isSearchPrefix()) {
            changeState(State::Search, 1);
          } else {
            changeState(State::Pathname, 0);
          }
          tokenIndex_ += tokenIncrement_;
          continue;
        }
        if (state_ == State::Authority) {
          rewindAndSetState(State::Hostname);
          tokenIndex_ += tokenIncrement_;
          continue;
        }
        // Stores the component still open; its text runs up to the end token.
        changeState(State::Done, 0);
        break;
      }
      if (tokens_[tokenIndex_].type == TokenType::Open) {
        ++groupDepth_;
        tokenIndex_ += tokenIncrement_;
        continue;
      }
      // Separators inside braces belong to the group, so they are skipped until the matching close
      // brings the depth back to 0.
      if (groupDepth_ > 0) {
        if (tokens_[tokenIndex_].type == TokenType::Close) {
          --groupDepth_;
        } else {
          tokenIndex_ += tokenIncrement_;
          continue;
        }
      }
      if (auto r = step(); !r) return r.error();
      tokenIndex_ += tokenIncrement_;
    }
    // A host written without a port gets an empty port instead of an absent one, so the port
    // counts as given.
    if (result_.hostname.has_value() && !result_.port.has_value()) result_.port = "";
    return std::move(result_);
  }

 private:
  Result<void> step() {
    switch (state_) {
      case State::Init:
        if (isProtocolSuffix()) rewindAndSetState(State::Protocol);
        break;
      case State::Protocol:
        if (isProtocolSuffix()) {
          // Must run before changeState() moves componentStart_, because it reads the protocol
          // text from there to the current token. Its answer also decides the default pathname
          // later.
          if (auto r = computeProtocolMatchesSpecialScheme(); !r) return r;
          State next = State::Pathname;
          size_t skip = 1;
          if (nextIsAuthoritySlashes()) {
            next = State::Authority;
            skip = 3;
          } else if (protocolMatchesSpecialScheme_) {
            next = State::Authority;
          }
          changeState(next, skip);
        }
        break;
      case State::Authority:
        if (isIdentityTerminator()) {
          rewindAndSetState(State::Username);
        } else if (isPathnameStart() || isSearchPrefix() || isHashPrefix()) {
          rewindAndSetState(State::Hostname);
        }
        break;
      case State::Username:
        if (isPasswordPrefix()) {
          changeState(State::Password, 1);
        } else if (isIdentityTerminator()) {
          changeState(State::Hostname, 1);
        }
        break;
      case State::Password:
        if (isIdentityTerminator()) changeState(State::Hostname, 1);
        break;
      case State::Hostname:
        // Colons within brackets are part of an IPv6 address. In "[::1]:8080" the depth is 1 at
        // the first two colons and 0 at the last, which starts the port.
        if (isNonSpecialPatternChar(tokenIndex_, U"[")) {
          ++ipv6BracketDepth_;
        } else if (isNonSpecialPatternChar(tokenIndex_, U"]")) {
          --ipv6BracketDepth_;
        } else if (isNonSpecialPatternChar(tokenIndex_, U":") && ipv6BracketDepth_ == 0) {
          changeState(State::Port, 1);
        } else if (isPathnameStart()) {
          changeState(State::Pathname, 0);
        } else if (isSearchPrefix()) {
          changeState(State::Search, 1);
        } else if (isHashPrefix()) {
          changeState(State::Hash, 1);
        }
        break;
      case State::Port:
        if (isPathnameStart()) {
          changeState(State::Pathname, 0);
        } else if (isSearchPrefix()) {
          changeState(State::Search, 1);
        } else if (isHashPrefix()) {
          changeState(State::Hash, 1);
        }
        break;
      case State::Pathname:
        if (isSearchPrefix()) {
          changeState(State::Search, 1);
        } else if (isHashPrefix()) {
          changeState(State::Hash, 1);
        }
        break;
      case State::Search:
        if (isHashPrefix()) changeState(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return {};
  }

  // The slot in result_ for a state's text, or null for the states that store none.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::Protocol:
        return &result_.protocol;
      case State::Username:
        return &result_.username;
      case State::Password:
        return &result_.password;
      case State::Hostname:
        return &result_.hostname;
      case State::Port:
        return &result_.port;
      case State::Pathname:
        return &result_.pathname;
      case State::Search:
        return &result_.search;
      case State::Hash:
        return &result_.hash;
      case State::Init:
      case State::Authority:
      case State::Done:
        break;
    }
    return nullptr;
  }

  // Closes the current component and opens `next`, `skip` tokens further on. The text must be
  // stored first, since it is cut using the old state_, componentStart_ and tokenIndex_.
  void changeState(State next, size_t skip) {
    if (auto* f = field(state_)) *f = makeComponentString();
    if (state_ != State::Init && next != State::Done) {
      const bool beforeHost = state_ == State::Protocol || state_ == State::Authority ||
                              state_ == State::Username || state_ == State::Password;
      const bool beforePath = beforeHost || state_ == State::Hostname || state_ == State::Port;
      if (beforeHost &&
          (next == State::Port || next == State::Pathname || next == State::Search || next == State::Hash) &&
          !result_.hostname.has_value()) {
        result_.hostname = "";
      }
      if (beforePath && (next == State::Search || next == State::Hash) && !result_.pathname.has_value()) {
        result_.pathname = protocolMatchesSpecialScheme_ ? "/" : "";
      }
      if ((beforePath || state_ == State::Pathname) && next == State::Hash && !result_.search.has_value()) {
        result_.search = "";
      }
    }
    state_ = next;
    tokenIndex_ += skip;
    componentStart_ = tokenIndex_;
    tokenIncrement_ = 0;
  }

  void rewind() {
    tokenIndex_ = componentStart_;
    tokenIncrement_ = 0;
  }
  void rewindAndSetState(State state) {
    rewind();
    state_ = state;
  }

  // Looking past the end gives the last token, so lookahead needs no bounds checks. tokens_ must
  // not be empty.
  const Token& safeToken(size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Tests for a literal character, escaped or not. InvalidChar counts too, so a character the
  // lenient tokenizer could not fit into pattern syntax can still act as a separator.
  bool isNonSpecialPatternChar(size_t index, std::u32string_view value) const {
    const Token& token = safeToken(index);
    if (token.value != value) return false;
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }
  bool isProtocolSuffix() const { return isNonSpecialPatternChar(tokenIndex_, U":"); }
  bool nextIsAuthoritySlashes() const {
    return isNonSpecialPatternChar(tokenIndex_ + 1, U"/") && isNonSpecialPatternChar(tokenIndex_ + 2, U"/");
  }
  bool isIdentityTerminator() const { return isNonSpecialPatternChar(tokenIndex_, U"@"); }
  bool isPasswordPrefix() const { return isNonSpecialPatternChar(tokenIndex_, U":"); }
  bool isPathnameStart() const { return isNonSpecialPatternChar(tokenIndex_, U"/"); }
  bool isHashPrefix() const { return isNonSpecialPatternChar(tokenIndex_, U"#"); }
  bool isSearchPrefix() const {
    // A literal or escaped "?" is a separator. Any other "?" token depends on what stands before
    // it: in "/a?q" it starts the search, in "/:id?" it is the modifier of "id".
    if (isNonSpecialPatternChar(tokenIndex_, U"?")) return true;
    if (tokens_[tokenIndex_].value != U"?") return false;
    if (tokenIndex_ == 0) return true;
    // A "?" right after a name, regexp, group or "*" is that part's modifier, not the search separator.
    const TokenType previous = safeToken(tokenIndex_ - 1).type;
    return previous != TokenType::Name && previous != TokenType::Regexp && previous != TokenType::Close &&
           previous != TokenType::Asterisk;
  }

  // Cuts the source text itself, with its pattern syntax, from the component's first token up to
  // the current one. Token indexes count code points, which is why input_ is kept as UTF-32.
  std::string makeComponentString() const {
    const size_t begin = safeToken(componentStart_).index;
    const size_t end = tokens_[tokenIndex_].index;
    return pattern_internal::encodeUtf8(
        std::u32string_view(input_).substr(begin, end > begin ? end - begin : 0));
  }

  // Compiles the protocol text as a pattern just to ask this question; the component is then
  // dropped. A protocol that does not compile fails the whole constructor string.
  Result<void> computeProtocolMatchesSpecialScheme() {
    auto component = pattern_internal::compileComponent(
        makeComponentString(), pattern_internal::canonicalizeProtocol, pattern_internal::PatternOptions{});
    if (!component) return component.error();
    protocolMatchesSpecialScheme_ = pattern_internal::matchesSpecialScheme(*component);
    return {};
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  size_t componentStart_ = 0;
  size_t tokenIndex_ = 0;
  size_t tokenIncrement_ = 1;
  size_t groupDepth_ = 0;
  int ipv6BracketDepth_ = 0;
  bool protocolMatchesSpecialScheme_ = false;
  State state_ = State::Init;
};

}  // namespace

Result<UrlPatternInit> parseConstructorString(std::string_view pattern,
                                              std::optional<std::string_view> baseUrl) {
  std::u32string input = pattern_internal::decodeUtf8(pattern);
  auto tokens = pattern_internal::tokenize(input, pattern_internal::TokenizePolicy::Lenient);
  if (!tokens) return tokens.error();
  auto init = ConstructorStringParser(std::move(input), std::move(*tokens)).run();
  if (!init) return init;
  // Without a base URL nothing could supply the missing protocol, so "/path" alone is refused
  // here.
  if (!baseUrl.has_value() && !init->protocol.has_value()) {
    return fail("invalid URL pattern \"" + std::string(pattern) +
                "\": a pattern without a protocol needs a base URL");
  }
  // The base is only recorded, not parsed, at this point.
  if (baseUrl.has_value()) init->baseURL = std::string(*baseUrl);
  return init;
}

}  // namespace halvex::url
