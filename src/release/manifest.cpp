/*
 * Turns the body of an update response into a checked release in two passes: parseManifestBody
 * gets a JSON document out of the text, and readManifest pulls the known fields out of that
 * document. The field readers return a Result and the first error ends the reading, so the order
 * in which readManifest asks for fields decides which of several problems is reported. No state
 * outlives a call.
 */
#include "release/manifest.h"

#include "base/json_fields.h"
#include "base/json_reader.h"
#include "release/errors.h"
#include "release/rfc3339.h"

namespace halvex::release {
namespace {

using base::JsonValue;

constexpr std::string_view kDecodeError = "error decoding response body: ";

// The parser quotes the token it stopped in ("... last read: '<token>'"), which a hostile feed can make as
// long as the whole body: the failure line keeps the token's first bytes (never half a UTF-8 character).
constexpr std::string_view kLastRead = "last read: '";
constexpr std::size_t kQuotedTokenBytes = 40;

// The cut moves back when it falls inside a character. With a token of 39 one-byte characters
// followed by a two-byte one, offset 40 holds a continuation byte, so the cut moves to 39 and the
// result is 39 bytes, "..." and the closing quote.
std::string withShortLastRead(std::string reason) {
  auto start = reason.find(kLastRead);
  if (start == std::string::npos || !reason.ends_with('\'')) return reason;
  start += kLastRead.size();
  const std::size_t end = reason.size() - 1;
  // When nothing follows the opening quote, that quote is also the last character and `end` is
  // `start` - 1; testing this first keeps the unsigned difference from wrapping.
  if (end < start || end - start <= kQuotedTokenBytes) return reason;
  std::size_t cut = start + kQuotedTokenBytes;
  while (cut > start && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  reason.replace(cut, end - cut, "...");
  return reason;
}

Result<url::Url> readUrl(const JsonValue& value) {
  if (value.kind() != JsonValue::Kind::String) return base::invalidType(value, "a URL string");
  return url::parse(value.asString());
}

Result<PlatformEntry> readPlatformEntry(const JsonValue& entry) {
  if (entry.kind() != JsonValue::Kind::Object)
    return base::invalidType(entry, "struct ReleaseManifestPlatform");
  auto urlField = base::findField(entry, "url");
  if (!urlField) return urlField.error();
  // Unlike the top-level `url`, a null here does not count as absent: it goes on to readUrl and
  // fails there as a wrong type.
  if (*urlField == nullptr) return base::missingField("url");
  auto parsedUrl = readUrl(**urlField);
  if (!parsedUrl) return parsedUrl.error();
  auto signature = base::requiredString(entry, "signature");
  if (!signature) return signature.error();
  return PlatformEntry{std::move(*parsedUrl), std::move(*signature)};
}

Result<std::optional<std::map<std::string, PlatformEntry>>> readPlatforms(const JsonValue& manifest) {
  using Platforms = std::optional<std::map<std::string, PlatformEntry>>;
  auto field = base::findField(manifest, "platforms");
  if (!field) return field.error();
  // Absent and null both mean the dynamic form. An empty map is still a present one, so it lifts
  // the demand for a top-level url and signature.
  if (*field == nullptr || (*field)->isNull()) return Platforms();
  if ((*field)->kind() != JsonValue::Kind::Object) return base::invalidType(**field, "a map");
  std::map<std::string, PlatformEntry> platforms;
  // Every entry must be well-formed, a repeated key's too; the last one given is the one kept.
  for (const auto& [key, entry] : (*field)->members()) {
    auto read = readPlatformEntry(entry);
    if (!read) return read.error();
    platforms.insert_or_assign(key, std::move(*read));
  }
  return Platforms(std::move(platforms));
}

Result<base::Version> readVersion(const JsonValue& manifest) {
  auto text = base::requiredString(manifest, "version", {"name"});
  if (!text) return text.error();
  std::string_view trimmed = *text;
  while (trimmed.starts_with('v')) trimmed.remove_prefix(1);
  return base::parseVersion(trimmed);
}

}  // namespace

Result<JsonValue> parseManifestBody(std::string_view body) {
  base::JsonFailure failure;
  auto document = base::readJson(body, &failure);
  if (!document) {
    // Shorten before withPosition() adds the line and column: the cut needs the closing quote to
    // be the last character.
    failure.reason = withShortLastRead(std::move(failure.reason));
    return fail(std::string(kDecodeError) + failure.withPosition());
  }
  return document;
}

Result<ReleaseManifest> readManifest(const JsonValue& manifest) {
  if (manifest.kind() != JsonValue::Kind::Object) return base::invalidType(manifest, "struct RemoteRelease");

  ReleaseManifest release;
  auto version = readVersion(manifest);
  if (!version) return version.error();
  release.version = std::move(*version);

  auto notes = base::optionalString(manifest, "notes");
  if (!notes) return notes.error();
  release.notes = std::move(*notes);

  auto pubDate = base::optionalString(manifest, "pub_date");
  if (!pubDate) return pubDate.error();
  if (*pubDate) {
    auto valid = validateRfc3339(**pubDate);
    if (!valid) return fail(errors::invalidPubDate(valid.error().message));
  }
  release.pubDate = std::move(*pubDate);

  auto platforms = readPlatforms(manifest);
  if (!platforms) return platforms.error();
  release.platforms = std::move(*platforms);

  auto urlField = base::findField(manifest, "url");
  if (!urlField) return urlField.error();
  if (*urlField != nullptr && !(*urlField)->isNull()) {
    auto parsedUrl = readUrl(**urlField);
    if (!parsedUrl) return parsedUrl.error();
    release.url = std::move(*parsedUrl);
  }
  auto signature = base::optionalString(manifest, "signature");
  if (!signature) return signature.error();
  release.signature = std::move(*signature);

  // With platforms present, a top-level url or signature may be missing, though a malformed one
  // has already failed above. When both are missing, the url is the one reported.
  if (!release.platforms) {
    if (!release.url) return fail(std::string(errors::kUrlNotSet));
    if (!release.signature) return fail(std::string(errors::kSignatureNotSet));
  }
  release.raw = manifest.toJson();
  return release;
}

}  // namespace halvex::release
