// The values the capability policy is made of: call origins, grant contexts, grants and scope records.
//
// All of them are immutable once built and cheap to copy (compiled patterns are shared between copies),
// so a permitted call can carry its grants to a handler on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/glob.h"
#include "base/result.h"
#include "url/url.h"

namespace halvex::policy {

using Json = nlohmann::json;

// Where a call comes from: a local page (the application's own origin, the bridge's protocol or a
// registered custom protocol), or a remote page with its URL.
class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(std::nullopt); }
  static CallOrigin remote(url::Url pageUrl) { return CallOrigin(std::move(pageUrl)); }

  bool isLocal() const { return !page_.has_value(); }
  // The calling page's URL; null for a local origin.
  const url::Url* pageUrl() const { return page_ ? &*page_ : nullptr; }

 private:
  explicit CallOrigin(std::optional<url::Url> page) : page_(std::move(page)) {}

  std::optional<url::Url> page_;
};

// Which origins a grant applies to: local calls, or remote calls whose page URL matches a URL pattern.
class GrantContext {
 public:
  static GrantContext local() { return GrantContext(nullptr); }

  // Compiles `pattern` as a URL pattern, with these defaults so that a bare "https://host" covers the
  // whole site: a missing or empty query and fragment become "*", and a missing or empty path, or the
  // path "/", becomes "*". Fails with the pattern parser's text when the pattern does not compile.
  static Result<GrantContext> remote(std::string_view pattern);

  bool isLocal() const { return remote_ == nullptr; }
  // The pattern as written; empty for a local context.
  const std::string& patternText() const;

  // Local matches local; a remote context matches a remote origin whose page URL its pattern matches.
  // A local context never matches a remote call, nor a remote context a local one.
  bool matches(const CallOrigin& origin) const;

 private:
  struct Remote;  // defined in grant.cpp

  explicit GrantContext(std::shared_ptr<const Remote> remote) : remote_(std::move(remote)) {}

  std::shared_ptr<const Remote> remote_;
};

// One resolved permission for one command.
struct CommandGrant {
  GrantContext context = GrantContext::local();
  std::vector<base::GlobPattern> windows;   // over window labels
  std::vector<base::GlobPattern> webviews;  // over web view labels
  std::optional<std::uint64_t> scopeId;     // names a ScopeRecord of the policy's command scopes

  // True when a webview pattern matches `webviewLabel` or a window pattern matches `windowLabel`.
  bool matchesLabels(std::string_view windowLabel, std::string_view webviewLabel) const;
};

using CommandGrants = std::vector<CommandGrant>;

// Label patterns are case-sensitive globs over the whole label ("main" matches exactly "main").
Result<std::vector<base::GlobPattern>> compileLabelPatterns(const std::vector<std::string>& patterns);

// Allow and deny values of one scope. The service that owns the command decodes each value into its own
// entry type (the opener's URL and path entries, for example).
struct ScopeRecord {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

}  // namespace halvex::policy
