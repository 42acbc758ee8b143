/*
 * Turns one pattern string into a matcher and runs it. compileComponent() parses the string into
 * parts, and that one list yields both the normalised pattern string and a regexp source, which is
 * translated and compiled for PCRE2. It also picks a shortcut for simple shapes, which lets
 * matches() answer by comparing strings, while exec() goes through the engine because it needs the
 * captures. Both reach PCRE2 through run(), which works in thread-local match data, so a result
 * must be read before the same thread runs another match.
 */
#include "url/url_pattern_component.h"

#include <array>
#include <cstring>

#include "url/url_pattern_regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace halvex::url::pattern_internal {

// Owns one compiled (and, where the platform allows, JIT-compiled) PCRE2 program. pcre2_code is never
// modified by matching, so one instance serves every thread.
class CompiledRegexp {
 public:
  // Takes ownership of `code`; the destructor frees it.
  explicit CompiledRegexp(pcre2_code* code) : code_(code) {}
  ~CompiledRegexp() { pcre2_code_free(code_); }
  // A copy would free the same program twice, so components share one instance through a
  // shared_ptr.
  CompiledRegexp(const CompiledRegexp&) = delete;
  CompiledRegexp& operator=(const CompiledRegexp&) = delete;

  pcre2_code* code() const { return code_; }

 private:
  pcre2_code* code_;
};

namespace {

// Per-thread match state: match data grows to the largest program seen; the context carries the limits
// and a JIT stack big enough for long paths with many repeated segments.
class MatchScratch {
 public:
  // Failed allocations are tolerated: with a null context pcre2_match uses its default limits, and
  // without stack_ JIT code runs on PCRE2's own smaller stack.
  MatchScratch() {
    context_ = pcre2_match_context_create(nullptr);
    stack_ = pcre2_jit_stack_create(PCRE2_SIZE{32} * 1024, PCRE2_SIZE{1024} * 1024, nullptr);
    if (context_ != nullptr) {
      pcre2_set_match_limit(context_, kMatchLimit);
      pcre2_set_depth_limit(context_, kDepthLimit);
      if (stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, stack_);
    }
  }
  ~MatchScratch() {
    pcre2_match_data_free(data_);
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
  }
  MatchScratch(const MatchScratch&) = delete;
  MatchScratch& operator=(const MatchScratch&) = delete;

  pcre2_match_context* context() const { return context_; }
  // Returns room for at least `pairs` offset pairs, or null when allocation fails. Requests for 1,
  // 4 and then 2 pairs allocate twice, and the last reuses the block of 4. A failure leaves pairs_
  // at 0, so the next call tries again.
  pcre2_match_data* data(uint32_t pairs) {
    if (data_ == nullptr || pairs_ < pairs) {
      pcre2_match_data_free(data_);
      data_ = pcre2_match_data_create(pairs, nullptr);
      pairs_ = data_ != nullptr ? pairs : 0;
    }
    return data_;
  }

 private:
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  uint32_t pairs_ = 0;
};

MatchScratch& scratch() {
  thread_local MatchScratch instance;
  return instance;
}

// Runs the program; returns the match data on a match. Errors (limits, JIT stack) count as no match.
pcre2_match_data* run(const CompiledRegexp& regexp, uint32_t pairs, std::string_view input) {
  MatchScratch& s = scratch();
  pcre2_match_data* data = s.data(pairs);
  if (data == nullptr) return nullptr;
  const int rc = pcre2_match(regexp.code(), reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, 0,
                             data, s.context());
  return rc >= 0 ? data : nullptr;  // 0: matched, with more groups than `pairs` asked for
}

// ECMAScript's "." (behind "*") stops at CR, LF, U+2028 and U+2029; only then is the engine needed.
bool mayHoldLineTerminator(std::string_view input) {
  // 0xE2 is the first UTF-8 byte of U+2028 and U+2029 but also of characters such as the euro
  // sign. Such a false alarm costs an engine run and cannot change the answer.
  return input.find_first_of("\r\n\xE2") != std::string_view::npos;
}

Result<std::shared_ptr<const CompiledRegexp>> compilePcre(const std::string& source, bool ignoreCase) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // MATCH_INVALID_UTF lets input that is not valid UTF-8 be matched instead of raising an error.
  // MATCH_UNSET_BACKREF makes a reference to an unset group match empty, as in ECMAScript, and
  // NEVER_BACKSLASH_C bans the escape that could split a code point.
  uint32_t options =
      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (ignoreCase) options |= PCRE2_CASELESS;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options,
                                   &errorCode, &errorOffset, nullptr);
  if (code == nullptr) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(errorCode, message.data(), message.size());
    return fail("invalid regular expression: " + std::string(reinterpret_cast<const char*>(message.data())));
  }
  auto owner = std::make_shared<const CompiledRegexp>(code);
  return std::shared_ptr<const CompiledRegexp>(std::move(owner));
}

}  // namespace

// Fails on the first error from parsing, the author's regexps, translation or PCRE2, so a
// Component is filled in only once its program exists.
Result<Component> compileComponent(std::string_view input, EncodingCallback encode,
                                   const PatternOptions& options) {
  auto parts = parsePatternString(input, options, encode);
  if (!parts) return parts.error();
  for (const Part& part : *parts) {
    if (part.type != PartType::Regexp) continue;
    // Marks a regexp that generateRegexp() repeats with no fixed text between two rounds. "(a+)+"
    // sets it; "/(a+)+" does not when "/" is the option prefix, because the part then carries that
    // prefix.
    const bool repeated =
        (part.modifier == PartModifier::ZeroOrMore || part.modifier == PartModifier::OneOrMore) &&
        part.prefix.empty() && part.suffix.empty();
    if (auto checked = checkAuthorRegexp(part.value, repeated); !checked) return checked.error();
  }
  GeneratedRegexp generated = generateRegexp(*parts, options);
  auto translated = translateRegexp(generated.source);
  if (!translated) return translated.error();
  auto compiled = compilePcre(translated->source, options.ignoreCase);
  if (!compiled) return compiled.error();

  Component component;
  component.patternString_ = generatePatternString(*parts, options);
  component.names_ = std::move(generated.names);
  component.regexp_ = std::move(*compiled);
  component.captureCount_ = static_cast<uint32_t>(translated->captureCount);
  component.optionalGroups_ = std::move(translated->optionalGroups);
  for (const Part& part : *parts) {
    if (part.type == PartType::Regexp) component.hasRegexpGroups_ = true;
  }
  const std::vector<Part>& p = *parts;
  // This test ignores letter case, so it also holds under ignoreCase. The literal shortcuts below
  // compare bytes and must be skipped there.
  if (p.size() == 1 && p[0].type == PartType::FullWildcard && p[0].modifier == PartModifier::None &&
      p[0].prefix.empty() && p[0].suffix.empty()) {
    component.shortcut_ = Component::Shortcut::Everything;
  } else if (!options.ignoreCase && p.empty()) {
    // No parts means an empty pattern; literal_ keeps its empty default, so just the empty input
    // matches.
    component.shortcut_ = Component::Shortcut::Literal;
  } else if (!options.ignoreCase && p.size() == 1 && p[0].type == PartType::FixedText &&
             p[0].modifier == PartModifier::None) {
    component.shortcut_ = Component::Shortcut::Literal;
    component.literal_ = p[0].value;
  } else if (!options.ignoreCase && !p.empty() && p.size() <= 2 && p.back().type == PartType::FullWildcard &&
             p.back().modifier == PartModifier::None && p.back().suffix.empty() &&
             (p.size() == 1 || (p[0].type == PartType::FixedText && p[0].modifier == PartModifier::None))) {
    // "/*", "/app/*": a fixed beginning, then anything.
    component.shortcut_ = Component::Shortcut::PrefixThenAnything;
    component.literal_ = (p.size() == 2 ? p[0].value : std::string()) + p.back().prefix;
  }
  // JIT compiling is most of the cost of create(); components that test() answers without the engine
  // leave exec() to the interpreter. Without JIT support (platform, no executable memory) the
  // interpreter gives the same answers.
  if (component.shortcut_ == Component::Shortcut::None)
    pcre2_jit_compile(component.regexp_->code(), PCRE2_JIT_COMPLETE);
  return component;
}

// A shortcut answers only where it agrees with the regexp; input that may hold a line terminator
// breaks out of the switch and goes to the engine.
bool Component::matches(std::string_view input) const {
  switch (shortcut_) {
    case Shortcut::Everything:
      if (!mayHoldLineTerminator(input)) return true;
      break;
    case Shortcut::Literal:
      return input == literal_;
    case Shortcut::PrefixThenAnything:
      if (!mayHoldLineTerminator(input)) return input.substr(0, literal_.size()) == literal_;
      break;
    case Shortcut::None:
      break;
  }
  // One pair is enough because the captures are not read; run() accepts the return code 0 this
  // gives for programs with groups.
  return run(*regexp_, 1, input) != nullptr;
}

std::optional<Groups> Component::exec(std::string_view input) const {
  // One pair more than the captures, since pair 0 holds the whole match.
  pcre2_match_data* data = run(*regexp_, captureCount_ + 1, input);
  if (data == nullptr) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  Groups groups;
  groups.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    // names_[i] belongs to capture i + 1, so the first name reads ovector slots 2 and 3.
    const PCRE2_SIZE begin = ovector[2 * (i + 1)];
    const PCRE2_SIZE end = ovector[2 * (i + 1) + 1];
    // A group that took no part has unset bounds. An empty capture also counts as having no value
    // where optionalGroups_ marks the group; elsewhere it stays a present, empty string.
    if (begin == PCRE2_UNSET || (begin == end && i < optionalGroups_.size() && optionalGroups_[i])) {
      groups.emplace_back(names_[i], std::nullopt);
    } else {
      groups.emplace_back(names_[i], std::string(input.substr(begin, end - begin)));
    }
  }
  return groups;
}

// The protocol may itself be a pattern, so the schemes are tried against it one by one: "http{s}?"
// is special because "http" matches.
bool matchesSpecialScheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.exec(scheme).has_value()) return true;
  }
  return false;
}

}  // namespace halvex::url::pattern_internal
