/*
 * Builds URL patterns out of eight compiled components and matches inputs against them. Creation
 * normalises the component strings, compiles each one into a State and then publishes that State
 * as const, so copies share it without locking. String and component-set inputs are first reduced
 * to an Inputs value, and the pattern matches only if all eight of its strings match. Testing a
 * parsed Url skips that step and reads components on demand. A bad pattern is reported as an error
 * with a message, whereas a bad input is just no match.
 */
#include "url/url_pattern.h"

#include <array>

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_init.h"

namespace halvex::url {

using pattern_internal::Component;
using pattern_internal::InitType;
using pattern_internal::PatternOptions;

struct UrlPattern::State {
  Component protocol;
  Component username;
  Component password;
  Component hostname;
  Component port;
  Component pathname;
  Component search;
  Component hash;
  // Combined from the eight components at the end of create(), so the getter need not ask each one
  // again.
  bool hasRegExpGroups = false;
};

namespace {

// A hostname pattern that starts with "[" (possibly behind "{" or "\") is an IPv6 address, which has
// its own canonical form.
bool isIpv6HostnamePattern(std::string_view input) {
  // Also guards the read of input[1]; a lone "[" is therefore handled as an ordinary hostname.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// The URL's components as the matcher sees them.
struct Inputs {
  // Owned strings rather than views, which lets execInputs move them into the result.
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// An absent query or fragment becomes "", so patterns cannot tell it from one that is present but
// empty.
Inputs inputsOf(const Url& url) {
  return Inputs{url.scheme(), url.username(), url.password(),           url.hostname(),
                url.port(),   url.pathname(), url.query().value_or(""), url.fragment().value_or("")};
}

// The defaults passed here are empty strings, not absent values: a component the caller leaves out
// is matched as "", while create() turns an absent pattern component into "*". Input that cannot
// be processed gives nullopt, hence no match.
std::optional<Inputs> inputsOf(const UrlPatternInit& init) {
  const UrlPatternInit empty{"", "", "", "", "", "", "", "", std::nullopt};
  auto processed = pattern_internal::processInit(init, InitType::Url, empty);
  if (!processed) return std::nullopt;
  UrlPatternInit& p = *processed;
  return Inputs{p.protocol.value_or(""), p.username.value_or(""), p.password.value_or(""),
                p.hostname.value_or(""), p.port.value_or(""),     p.pathname.value_or(""),
                p.search.value_or(""),   p.hash.value_or("")};
}

std::optional<Inputs> inputsOf(std::string_view input, std::optional<std::string_view> baseUrl) {
  std::optional<Url> base;
  if (baseUrl.has_value()) {
    auto parsed = parse(*baseUrl);
    // A bad base rejects the input even when that input is an absolute URL which would parse
    // without it.
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto url = parse(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return inputsOf(*url);
}

bool testInputs(const UrlPattern::State& s, const Inputs& in) {
  return s.protocol.matches(in.protocol) && s.username.matches(in.username) &&
         s.password.matches(in.password) && s.hostname.matches(in.hostname) && s.port.matches(in.port) &&
         s.pathname.matches(in.pathname) && s.search.matches(in.search) && s.hash.matches(in.hash);
}

// Consumes `in`: strings are moved out as components match, so after a failure part-way it is left
// partly emptied. Callers pass a local they do not use again.
std::optional<UrlPatternResult> execInputs(const UrlPattern::State& s, Inputs& in) {
  UrlPatternResult result;
  const std::array<std::tuple<const Component*, std::string*, UrlPatternComponentResult*>, 8> table{{
      {&s.protocol, &in.protocol, &result.protocol},
      {&s.username, &in.username, &result.username},
      {&s.password, &in.password, &result.password},
      {&s.hostname, &in.hostname, &result.hostname},
      {&s.port, &in.port, &result.port},
      {&s.pathname, &in.pathname, &result.pathname},
      {&s.search, &in.search, &result.search},
      {&s.hash, &in.hash, &result.hash},
  }};
  for (const auto& [component, input, out] : table) {
    // Must run before the move below, which takes the string it matches against.
    auto groups = component->exec(*input);
    if (!groups) return std::nullopt;
    out->input = std::move(*input);
    out->groups = std::move(*groups);
  }
  return result;
}

}  // namespace

Result<UrlPattern> UrlPattern::create(std::string_view pattern, std::optional<std::string_view> baseUrl,
                                      UrlPatternOptions options) {
  // baseUrl is already applied by the parser here, so only the resulting components go on to the
  // other overload.
  auto init = parseConstructorString(pattern, baseUrl);
  if (!init) return init.error();
  return create(*init, options);
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
  // The all-absent defaults keep a missing component distinguishable from an explicit "", which
  // the loop below relies on: only the missing one becomes "*".
  auto processed = pattern_internal::processInit(init, InitType::Pattern, UrlPatternInit{});
  if (!processed) return processed.error();
  UrlPatternInit& p = *processed;
  for (std::optional<std::string>* field :
       {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash}) {
    if (!field->has_value()) *field = "*";
  }
  if (isSpecialScheme(*p.protocol)) {
    const auto port = defaultPort(*p.protocol);
    if (port.has_value() && *p.port == std::to_string(*port)) p.port = "";
  }

  using pattern_internal::compileComponent;
  namespace c = pattern_internal;
  const PatternOptions defaults;
  // With "." as the delimiter, a named group stays within one label: ":sub.example.com" matches
  // "a.example.com" but not "a.b.example.com".
  const PatternOptions hostnameOptions{".", "", false};
  auto state = std::make_shared<State>();
  struct Step {
    Component* target;
    const std::string* input;
    pattern_internal::EncodingCallback encode;
    PatternOptions options;
    const char* name;
  };
  // ignoreCase reaches only pathname, search and hash; the components in the early table compile
  // with it off.
  const PatternOptions compileOptions{"", "", options.ignoreCase};
  const Step early[] = {
      {&state->protocol, &*p.protocol, c::canonicalizeProtocol, defaults, "protocol"},
      {&state->username, &*p.username, c::canonicalizeUsername, defaults, "username"},
      {&state->password, &*p.password, c::canonicalizePassword, defaults, "password"},
      {&state->hostname, &*p.hostname,
       isIpv6HostnamePattern(*p.hostname) ? c::canonicalizeIpv6Hostname : c::canonicalizeHostname,
       hostnameOptions, "hostname"},
      {&state->port, &*p.port, c::canonicalizePortAlone, defaults, "port"},
  };
  // Stops at the first component that fails, so the error names just that one and the partly
  // filled State is dropped.
  for (const Step& step : early) {
    auto component = compileComponent(*step.input, step.encode, step.options);
    if (!component)
      return fail("invalid " + std::string(step.name) + " pattern: " + component.error().message);
    *step.target = std::move(*component);
  }
  // Needs the compiled protocol, which is why the pathname cannot be in the early table. A pattern
  // protocol such as "http{s}?" is not itself a scheme name, so it is the compiled component that
  // has to be asked.
  const bool special = pattern_internal::matchesSpecialScheme(state->protocol);
  // For special schemes the pathname is split on "/", so ":id" in "/books/:id" matches "42" but
  // not "42/notes". Otherwise it is canonicalised as an opaque path and has no delimiter.
  const Step late[] = {
      {&state->pathname, &*p.pathname, special ? c::canonicalizePathname : c::canonicalizeOpaquePathname,
       special ? PatternOptions{"/", "/", options.ignoreCase} : compileOptions, "pathname"},
      {&state->search, &*p.search, c::canonicalizeSearch, compileOptions, "search"},
      {&state->hash, &*p.hash, c::canonicalizeHash, compileOptions, "hash"},
  };
  for (const Step& step : late) {
    auto component = compileComponent(*step.input, step.encode, step.options);
    if (!component)
      return fail("invalid " + std::string(step.name) + " pattern: " + component.error().message);
    *step.target = std::move(*component);
  }
  for (const Component* component : {&state->protocol, &state->username, &state->password, &state->hostname,
                                     &state->port, &state->pathname, &state->search, &state->hash}) {
    state->hasRegExpGroups = state->hasRegExpGroups || component->hasRegexpGroups();
  }
  return UrlPattern(std::move(state));
}

bool UrlPattern::test(std::string_view input, std::optional<std::string_view> baseUrl) const {
  const auto inputs = inputsOf(input, baseUrl);
  return inputs.has_value() && testInputs(*state_, *inputs);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
  // An input with its own base URL is resolved against it, as for a string input.
  const auto inputs = inputsOf(input);
  return inputs.has_value() && testInputs(*state_, *inputs);
}

// Checks components in a different order from testInputs; the answer is the same, since all of
// them must match.
bool UrlPattern::test(const Url& url) const {
  const State& s = *state_;
  // Each getter builds a string, so only the components that can refuse are read.
  auto ok = [](const Component& component, auto&& read) {
    // read() is called only when the pattern is not a match-all, and its temporary string lives
    // until matches() returns.
    return component.matchesEverything() || component.matches(read());
  };
  return ok(s.protocol, [&] { return url.scheme(); }) && ok(s.hostname, [&] { return url.hostname(); }) &&
         ok(s.port, [&] { return url.port(); }) && ok(s.pathname, [&] { return url.pathname(); }) &&
         ok(s.username, [&] { return url.username(); }) && ok(s.password, [&] { return url.password(); }) &&
         ok(s.search, [&] { return url.query().value_or(""); }) &&
         ok(s.hash, [&] { return url.fragment().value_or(""); });
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> baseUrl) const {
  // Not const, because execInputs moves the strings out. The `input` fields in the result thus
  // hold the parsed components, not the caller's original text.
  auto inputs = inputsOf(input, baseUrl);
  if (!inputs) return std::nullopt;
  return execInputs(*state_, *inputs);
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  auto inputs = inputsOf(input);
  if (!inputs) return std::nullopt;
  return execInputs(*state_, *inputs);
}

// This reference and those from the getters below belong to the shared State, so they must not be
// used after the last copy of the pattern is gone.
const std::string& UrlPattern::protocol() const {
  return state_->protocol.patternString();
}
const std::string& UrlPattern::username() const {
  return state_->username.patternString();
}
const std::string& UrlPattern::password() const {
  return state_->password.patternString();
}
const std::string& UrlPattern::hostname() const {
  return state_->hostname.patternString();
}
const std::string& UrlPattern::port() const {
  return state_->port.patternString();
}
const std::string& UrlPattern::pathname() const {
  return state_->pathname.patternString();
}
const std::string& UrlPattern::search() const {
  return state_->search.patternString();
}
const std::string& UrlPattern::hash() const {
  return state_->hash.patternString();
}
bool UrlPattern::hasRegExpGroups() const {
  return state_->hasRegExpGroups;
}

}  // namespace halvex::url
