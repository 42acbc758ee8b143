/*
 * Compiles the patterns that grants are made of and tests calls against them. A grant's context is
 * checked against the call's origin, and its label globs against the labels of a window and a web
 * view; the two checks are separate, and neither calls the other.
 */
#include "app/policy/grant.h"

#include <algorithm>

#include "url/url_pattern.h"

namespace halvex::policy {

struct GrantContext::Remote {
  std::string text;
  url::UrlPattern pattern;
};

namespace {

// A component the pattern text leaves out, or gives as empty, matches anything.
void widen(std::optional<std::string>& component) {
  // Built with emplace(count, char): assigning the literal trips a false -Wrestrict in GCC 12.
  if (!component || component->empty()) component.emplace(1, '*');
}

}  // namespace

Result<GrantContext> GrantContext::remote(std::string_view pattern) {
  auto init = url::parseConstructorString(pattern);
  if (!init) return init.error();
  widen(init->search);
  widen(init->hash);
  // Dropping "/" lets widen turn it into "*"; otherwise the pattern would match the root page
  // alone.
  if (init->pathname == "/") init->pathname.reset();
  widen(init->pathname);
  auto compiled = url::UrlPattern::create(*init);
  if (!compiled) return compiled.error();
  return GrantContext(std::make_shared<const Remote>(Remote{std::string(pattern), std::move(*compiled)}));
}

const std::string& GrantContext::patternText() const {
  static const std::string kNone;
  return remote_ ? remote_->text : kNone;
}

bool GrantContext::matches(const CallOrigin& origin) const {
  // Past this line both sides are remote, so remote_ and pageUrl() are both non-null.
  if (origin.isLocal() || isLocal()) return origin.isLocal() && isLocal();
  return remote_->pattern.test(*origin.pageUrl());
}

bool CommandGrant::matchesLabels(std::string_view windowLabel, std::string_view webviewLabel) const {
  auto matches = [](std::string_view label) {
    return [label](const base::GlobPattern& pattern) { return pattern.matches(label); };
  };
  // A match in either list is enough; with both empty no label matches.
  return std::any_of(webviews.begin(), webviews.end(), matches(webviewLabel)) ||
         std::any_of(windows.begin(), windows.end(), matches(windowLabel));
}

Result<std::vector<base::GlobPattern>> compileLabelPatterns(const std::vector<std::string>& patterns) {
  std::vector<base::GlobPattern> out;
  out.reserve(patterns.size());
  for (const auto& text : patterns) {
    auto compiled = base::GlobPattern::compile(text);
    // One bad pattern fails the whole list; no partial result is returned.
    if (!compiled) return compiled.error();
    out.push_back(std::move(*compiled));
  }
  return out;
}

}  // namespace halvex::policy
