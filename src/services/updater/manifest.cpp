/*
 * Turns an endpoint's response body into a checked release in two steps. parseManifestBody parses
 * the JSON while a callback limits the nesting and feeds DuplicateTracker, since the parsed object
 * no longer shows that a key was repeated. readManifest then reports a recorded duplicate before
 * anything else and reads the fields in a fixed order, stopping at the first error. Exceptions
 * from the parser are turned into error results inside parseManifestBody.
 */
#include "services/updater/manifest.h"

#include <set>
#include <vector>

#include "services/updater/errors.h"
#include "services/updater/json_fields.h"
#include "services/updater/rfc3339.h"

namespace halvex::updater {
namespace {

using nlohmann::json;

constexpr std::string_view kDecodeError = "error decoding response body: ";

// Tracks which object the parser is in, so that repeated keys are caught where they matter: the release's
// own fields and the fields of a platform entry. Unknown keys may repeat, as they are ignored anyway.
class DuplicateTracker {
 public:
  // childKind runs before the new frame is pushed, so it still sees the parent on top.
  void openObject() { frames_.push_back(Frame{childKind(), {}, {}}); }
  // Objects inside an array get Kind::Other, because their parent frame is Other; a `platforms`
  // array therefore yields no entries to track.
  void openArray() { frames_.push_back(Frame{Kind::Other, {}, {}}); }
  void close() { frames_.pop_back(); }

  void key(const std::string& name) {
    Frame& frame = frames_.back();
    // Recorded even for keys that are not tracked, because childKind needs the latest key to
    // classify the object that follows it.
    frame.lastKey = name;
    std::string canonical = name;
    if (frame.kind == Kind::Manifest) {
      // "name" is an alias of "version", so a manifest with both counts as giving "version" twice.
      if (name == "name") canonical = "version";
      static const std::set<std::string> kFields = {"version",   "notes", "pub_date",
                                                    "platforms", "url",   "signature"};
      if (!kFields.contains(canonical)) return;
    } else if (frame.kind == Kind::Entry) {
      if (name != "url" && name != "signature") return;
    } else {
      return;
    }
    // insert reports false for a key already seen in this object. Only the first duplicate of the
    // document is kept.
    if (!frame.seen.insert(canonical).second && !duplicate) duplicate = canonical;
  }

  std::optional<std::string> duplicate;

 private:
  enum class Kind { Manifest, Platforms, Entry, Other };
  struct Frame {
    Kind kind;
    std::set<std::string> seen;
    std::string lastKey;
  };

  // For {"platforms":{"x":{"url":"u"}}} the outer object is Manifest, the value of "platforms" is
  // Platforms and the value of "x" is Entry. Anything nested deeper is Other.
  Kind childKind() const {
    if (frames_.empty()) return Kind::Manifest;
    const Frame& parent = frames_.back();
    if (parent.kind == Kind::Manifest && parent.lastKey == "platforms") return Kind::Platforms;
    if (parent.kind == Kind::Platforms) return Kind::Entry;
    return Kind::Other;
  }

  std::vector<Frame> frames_;
};

// Thrown out of the parser callback to abandon the parse at once; parseManifestBody catches it.
struct TooDeep {};

// nlohmann's message is "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>".
std::string parseErrorReason(const json::parse_error& error) {
  std::string_view what = error.what();
  auto column = what.find("column ");
  auto colon = column == std::string_view::npos ? what.find(": ") : what.find(": ", column);
  if (colon == std::string_view::npos) return std::string(what);
  return std::string(what.substr(colon + 2));
}

std::string positionOf(std::string_view body, size_t byte) {
  size_t end = std::min(byte, body.size());
  size_t line = 1, column = 0;
  for (size_t i = 0; i < end; ++i) {
    if (body[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Result<url::Url> readUrl(const json& value) {
  if (!value.is_string()) return fail(json_fields::invalidType(value, "a URL string"));
  return url::parse(value.get<std::string>());
}

Result<PlatformEntry> readPlatformEntry(const json& entry) {
  if (!entry.is_object()) return fail(json_fields::invalidType(entry, "struct ReleaseManifestPlatform"));
  auto urlField = json_fields::find(entry, "url");
  if (!urlField) return urlField.error();
  // Only an absent url is missing; a null one goes on to readUrl and fails as an invalid type.
  if (*urlField == nullptr) return fail("missing field `url`");
  auto parsedUrl = readUrl(**urlField);
  if (!parsedUrl) return parsedUrl.error();
  auto signature = json_fields::requiredString(entry, "signature");
  if (!signature) return signature.error();
  return PlatformEntry{std::move(*parsedUrl), std::move(*signature)};
}

Result<std::optional<std::map<std::string, PlatformEntry>>> readPlatforms(const json& manifest) {
  using Platforms = std::optional<std::map<std::string, PlatformEntry>>;
  auto field = json_fields::find(manifest, "platforms");
  if (!field) return field.error();
  // Null counts as absent, but an empty object gives an empty map that is present, and
  // readManifest then asks for no top-level url or signature.
  if (*field == nullptr || (*field)->is_null()) return Platforms();
  if (!(*field)->is_object()) return fail(json_fields::invalidType(**field, "a map"));
  std::map<std::string, PlatformEntry> platforms;
  for (const auto& [key, entry] : (*field)->items()) {
    auto read = readPlatformEntry(entry);
    if (!read) return read.error();
    platforms.emplace(key, std::move(*read));
  }
  return Platforms(std::move(platforms));
}

Result<base::Version> readVersion(const json& manifest) {
  auto text = json_fields::requiredString(manifest, "version", {"name"});
  if (!text) return text.error();
  // A view into *text, which has to stay alive until the version is parsed. "vv1.2.3" becomes
  // "1.2.3".
  std::string_view trimmed = *text;
  while (trimmed.starts_with('v')) trimmed.remove_prefix(1);
  return base::parseVersion(trimmed);
}

}  // namespace

Result<ManifestDocument> parseManifestBody(std::string_view body, int maxDepth) {
  DuplicateTracker tracker;
  json::parser_callback_t callback = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        // The root opens at depth 0, so a maxDepth of 2 allows two nested levels and the third
        // opening throws.
        if (depth >= maxDepth) throw TooDeep{};
        tracker.openObject();
        break;
      case json::parse_event_t::array_start:
        if (depth >= maxDepth) throw TooDeep{};
        tracker.openArray();
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        tracker.close();
        break;
      case json::parse_event_t::key:
        tracker.key(parsed.get<std::string>());
        break;
      case json::parse_event_t::value:
        break;
    }
    // True keeps the value in the result; the callback only observes and never filters.
    return true;
  };
  try {
    ManifestDocument document;
    document.json = json::parse(body.begin(), body.end(), callback);
    document.duplicateField = tracker.duplicate;
    return document;
  } catch (const TooDeep&) {
    return fail(std::string(kDecodeError) + "JSON nested deeper than " + std::to_string(maxDepth) +
                " levels");
  } catch (const json::parse_error& error) {
    // parse_error derives from json::exception, so its handler has to precede the general one to
    // add the position.
    return fail(std::string(kDecodeError) + parseErrorReason(error) + positionOf(body, error.byte));
  } catch (const json::exception& error) {
    // Reached by errors of other kinds, such as a number too large for a double (1e999), which
    // carry no byte offset.
    return fail(std::string(kDecodeError) + error.what());
  }
}

Result<ReleaseManifest> readManifest(const ManifestDocument& document) {
  if (document.duplicateField) return fail("duplicate field `" + *document.duplicateField + "`");
  const json& manifest = document.json;
  if (!manifest.is_object()) return fail(json_fields::invalidType(manifest, "struct RemoteRelease"));

  ReleaseManifest release;
  auto version = readVersion(manifest);
  if (!version) return version.error();
  release.version = std::move(*version);

  auto notes = json_fields::optionalString(manifest, "notes");
  if (!notes) return notes.error();
  release.notes = std::move(*notes);

  auto pubDate = json_fields::optionalString(manifest, "pub_date");
  if (!pubDate) return pubDate.error();
  // The date is validated but stored as the text it came in.
  if (*pubDate) {
    auto valid = validateRfc3339(**pubDate);
    if (!valid) return fail(errors::invalidPubDate(valid.error().message));
  }
  release.pubDate = std::move(*pubDate);

  auto platforms = readPlatforms(manifest);
  if (!platforms) return platforms.error();
  release.platforms = std::move(*platforms);

  auto urlField = json_fields::find(manifest, "url");
  if (!urlField) return urlField.error();
  // Null is treated as absent, as the optional readers do. A malformed url fails here even when
  // `platforms` is present and would not need it.
  if (*urlField != nullptr && !(*urlField)->is_null()) {
    auto parsedUrl = readUrl(**urlField);
    if (!parsedUrl) return parsedUrl.error();
    release.url = std::move(*parsedUrl);
  }
  auto signature = json_fields::optionalString(manifest, "signature");
  if (!signature) return signature.error();
  release.signature = std::move(*signature);

  // Without `platforms` the top-level pair is the only download, so both halves are required.
  if (!release.platforms) {
    if (!release.url) return fail(std::string(errors::kUrlNotSet));
    if (!release.signature) return fail(std::string(errors::kSignatureNotSet));
  }
  // Keeps the whole JSON, including fields that are not read above.
  release.raw = manifest;
  return release;
}

}  // namespace halvex::updater
