// The opener's scope: which addresses and paths a page may open, and with which application.
//
// The capability policy hands a permitted call the raw scope values of its grants; each value decodes into
// a URL entry or a path entry here. Checks apply the deny entries first, then the allow entries; a request
// that no allow entry matches is refused. Pure functions; nothing throws.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/glob.h"
#include "base/result.h"
#include "services/scope_values.h"

namespace halvex::opener {

// Which application choice (`with`) an entry accepts:
//   default (absent or null) - only a request without `with`
//   true                     - any request
//   false                    - no request
//   a name                   - only a request whose `with` is exactly that name
class ApplicationRule {
 public:
  static ApplicationRule byDefault() { return ApplicationRule(Kind::Default, {}); }
  static ApplicationRule any() { return ApplicationRule(Kind::Any, {}); }
  static ApplicationRule none() { return ApplicationRule(Kind::None, {}); }
  static ApplicationRule named(std::string name) { return ApplicationRule(Kind::Named, std::move(name)); }

  bool accepts(const std::optional<std::string>& with) const;

 private:
  enum class Kind { Default, Any, None, Named };
  ApplicationRule(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

  Kind kind_;
  std::string name_;
};

// A glob over the whole URL text: `*` matches any run of characters, "/", "?" and ":" included.
struct UrlEntry {
  base::GlobPattern url;
  ApplicationRule app;
};

// A glob over an absolute, normalised path: `*` and `?` never match "/".
struct PathEntry {
  base::GlobPattern path;
  ApplicationRule app;
};

using ScopeEntry = std::variant<UrlEntry, PathEntry>;

using services::ScopeValues;

struct Scope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// The directory a base-directory variable names ("HOME" for "$HOME"), or none for a name it does not know.
using BaseDirectories = std::function<std::optional<std::string>(std::string_view name)>;

struct ScopeDecoding {
  // A "." that starts a file name must be matched by a literal "." in path patterns.
  bool requireLiteralLeadingDot = true;
  BaseDirectories baseDirectories;
};

// {"url": glob, "app"?: rule} or {"path": glob, "app"?: rule}. A path pattern may begin with a variable
// ("$HOME/Documents/*"), replaced by its directory; a variable that `decoding` does not know fails.
Result<ScopeEntry> decodeScopeEntry(const nlohmann::json& value, const ScopeDecoding& decoding);
Result<Scope> decodeScope(const ScopeValues& values, const ScopeDecoding& decoding);

// Whether the scope lets `url` (the text exactly as the page sent it) be opened with `with`. Path entries
// take no part. A text holding a NUL character is never allowed: the programs it is handed to would see
// only the part before it, which is not what was checked.
bool urlAllowed(const Scope& scope, std::string_view url, const std::optional<std::string>& with);
// What `open_url` hands to the browser for the address `url` as the page sent it: its serialisation by the
// URL parser, which resolves dot segments ("/connect/../../account", "%2e%2e") and reads backslashes as
// slashes the way the browser will, provided the scope allows that serialisation. So the scope judges
// exactly the address that is opened. An address the parser refuses is refused as one the scope does not
// allow. An address that needs no normalising comes back unchanged.
Result<std::string> urlToOpen(const Scope& scope, std::string_view url,
                              const std::optional<std::string>& with);
// The same for an absolute, normalised `path`, against the path entries.
bool pathAllowed(const Scope& scope, std::string_view path, const std::optional<std::string>& with);

// "Not allowed to open url {url}" and "Not allowed to open path {path}", followed by " with {name}" when
// `with` is given.
Error urlRefused(std::string_view url, const std::optional<std::string>& with);
Error pathRefused(std::string_view path, const std::optional<std::string>& with);

}  // namespace halvex::opener
