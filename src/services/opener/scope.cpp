/*
 * Turns raw scope values into typed entries with compiled globs, then decides whether a URL or
 * path may be opened with a given application. Decoding stops at the first bad value and returns
 * its error, so a caller never receives a partly filled scope. URL and path checks share one
 * template, which selects entries by their variant type and applies deny before allow. Opening a
 * URL adds a parsing step in front: the parser's serialisation is both what is checked and what is
 * returned.
 */
#include "services/opener/scope.h"

#include "base/json_fields.h"
#include "url/url.h"

namespace halvex::opener {
namespace {

using Json = nlohmann::json;

// The JSON type selects the rule, so the string "true" names an application called "true", while
// the boolean true accepts any request. Numbers, arrays and objects fail.
Result<ApplicationRule> decodeRule(const Json& entry) {
  auto found = entry.find("app");
  if (found == entry.end() || found->is_null()) return ApplicationRule::byDefault();
  if (found->is_boolean()) return found->get<bool>() ? ApplicationRule::any() : ApplicationRule::none();
  if (found->is_string()) return ApplicationRule::named(found->get<std::string>());
  return fail(base::invalidType(*found, "a boolean or an application name").message + " for field `app`");
}

Result<std::string> decodePattern(const Json& value, std::string_view field) {
  if (!value.is_string())
    return fail(base::invalidType(value, "a string").message + " for field `" + std::string(field) + "`");
  return value.get<std::string>();
}

// A directory taken into a pattern matches only itself: its glob characters are made literal.
std::string literalGlob(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped as well, or one in a directory name would change the meaning of the
    // character after it. "/home/a[1]*" becomes "/home/a\[1\]\*".
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// "$HOME/x" -> "{home}/x". Only a variable at the very start counts, as a whole path component.
Result<std::string> resolveBaseDirectory(const std::string& pattern, const BaseDirectories& directories) {
  if (!pattern.starts_with('$')) return pattern;
  std::size_t end = pattern.find('/');
  // For "$HOME/x" the slash is at 5, so four characters from position 1 give "HOME". Without a
  // slash the rest of the text is the name, and "$HOMEx/y" looks up "HOMEx", not "HOME".
  std::string name = pattern.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  // Calling an empty std::function throws, so when no lookup was supplied every variable is
  // treated as unknown instead.
  std::optional<std::string> directory = directories ? directories(name) : std::nullopt;
  if (!directory) return fail("unknown base directory `$" + name + "` in the scope path `" + pattern + "`");
  // Only the directory is escaped. The remainder keeps its leading slash and its working glob
  // characters.
  return literalGlob(*directory) + (end == std::string::npos ? "" : pattern.substr(end));
}

bool holdsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// An entry counts only when its type, its glob and its application rule all fit the request, in
// the deny list as in the allow list. A deny entry for one application therefore leaves requests
// for another to the allow entries. An empty scope refuses everything.
template <class Entry, class Pattern>
bool allowed(const Scope& scope, std::string_view text, const std::optional<std::string>& with,
             Pattern pattern) {
  if (holdsNul(text)) return false;
  auto matches = [&](const ScopeEntry& entry) {
    const Entry* typed = std::get_if<Entry>(&entry);
    return typed != nullptr && pattern(*typed).matches(text) && typed->app.accepts(with);
  };
  // The deny list must be gone through completely before an allow entry can answer. Within either
  // list the order of entries does not affect the result.
  for (const ScopeEntry& entry : scope.deny) {
    if (matches(entry)) return false;
  }
  for (const ScopeEntry& entry : scope.allow) {
    if (matches(entry)) return true;
  }
  return false;
}

Error refused(std::string_view what, std::string_view target, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open " + std::string(what) + " " + std::string(target);
  if (with) text += " with " + *with;
  return fail(std::move(text));
}

}  // namespace

bool ApplicationRule::accepts(const std::optional<std::string>& with) const {
  // A present but empty `with` is still a choice: the default rule refuses it. Names are compared
  // exactly, including case.
  switch (kind_) {
    case Kind::Default:
      return !with.has_value();
    case Kind::Any:
      return true;
    case Kind::None:
      return false;
    case Kind::Named:
      return with.has_value() && *with == name_;
  }
  return false;
}

// The rule is decoded before the pattern, so a bad `app` is the error reported even when the
// pattern is bad too. An entry holding both `url` and `path` becomes a URL entry, and its `path`
// is not read.
Result<ScopeEntry> decodeScopeEntry(const Json& value, const ScopeDecoding& decoding) {
  if (!value.is_object()) return base::invalidType(value, "a scope entry with a `url` or a `path`");
  auto rule = decodeRule(value);
  if (!rule) return rule.error();
  if (auto url = value.find("url"); url != value.end()) {
    auto text = decodePattern(*url, "url");
    if (!text) return text.error();
    auto glob = base::GlobPattern::compile(*text);
    if (!glob) return glob.error();
    return ScopeEntry(UrlEntry{std::move(*glob), std::move(*rule)});
  }
  if (auto path = value.find("path"); path != value.end()) {
    auto text = decodePattern(*path, "path");
    if (!text) return text.error();
    // The variable is replaced before compiling, so the escaped directory and the rest of the
    // pattern form a single glob.
    auto resolved = resolveBaseDirectory(*text, decoding.baseDirectories);
    if (!resolved) return resolved.error();
    auto glob = base::GlobPattern::compile(
        *resolved,
        {.mode = base::GlobMode::Path, .requireLiteralLeadingDot = decoding.requireLiteralLeadingDot});
    if (!glob) return glob.error();
    return ScopeEntry(PathEntry{std::move(*glob), std::move(*rule)});
  }
  return base::invalidType(value, "a scope entry with a `url` or a `path`");
}

Result<Scope> decodeScope(const ScopeValues& values, const ScopeDecoding& decoding) {
  Scope scope;
  // The pairs hold pointers because the elements of the braced list are const: the pointer cannot
  // change, but the vector in `scope` behind it can still be filled.
  for (const auto& [from, into] : {std::pair{&values.allow, &scope.allow}, {&values.deny, &scope.deny}}) {
    for (const Json& value : *from) {
      auto entry = decodeScopeEntry(value, decoding);
      if (!entry) return entry.error();
      into->push_back(std::move(*entry));
    }
  }
  return scope;
}

bool urlAllowed(const Scope& scope, std::string_view url, const std::optional<std::string>& with) {
  // The `const auto&` return type hands out the entry's own compiled glob. With plain `auto` it
  // would be copied for every entry tested.
  return allowed<UrlEntry>(
      scope, url, with, [](const UrlEntry& entry) -> const auto& { return entry.url; });
}

Result<std::string> urlToOpen(const Scope& scope, std::string_view url,
                              const std::optional<std::string>& with) {
  Result<url::Url> parsed = url::parse(url);
  // The parse result is tested first because `href()` may only be read from a successful one. The
  // refusal quotes the address as it was sent, not its serialisation.
  if (!parsed || !urlAllowed(scope, parsed->href(), with)) return urlRefused(url, with);
  return parsed->href();
}

bool pathAllowed(const Scope& scope, std::string_view path, const std::optional<std::string>& with) {
  return allowed<PathEntry>(
      scope, path, with, [](const PathEntry& entry) -> const auto& { return entry.path; });
}

Error urlRefused(std::string_view url, const std::optional<std::string>& with) {
  return refused("url", url, with);
}

Error pathRefused(std::string_view path, const std::optional<std::string>& with) {
  return refused("path", path, with);
}

}  // namespace halvex::opener
