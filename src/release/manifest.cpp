/*
 * Turns the body of a release feed into a ReleaseManifest in two steps: parseManifestBody() makes
 * a JSON document of the text and readManifest() decodes it. Decoding is driven by tables of
 * fields whose callbacks check a value's kind and write to the record only once the value has been
 * read. Errors are handed up as results, and a rule spanning several fields is checked after the
 * table has run.
 */
#include "release/manifest.h"

#include "base/json_fields.h"
#include "base/json_reader.h"
#include "base/record_codec.h"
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

// Works only on a reason that ends with the quoted token; others come back unchanged. A token of
// 100 ASCII bytes becomes its first 40, then "..." and the closing quote.
std::string withShortLastRead(std::string reason) {
  auto start = reason.find(kLastRead);
  if (start == std::string::npos || !reason.ends_with('\'')) return reason;
  start += kLastRead.size();
  const std::size_t end = reason.size() - 1;
  // If the reason ends right at the opening quote, that quote is also the last character and end
  // is start - 1. Testing this first keeps the unsigned subtraction from wrapping.
  if (end < start || end - start <= kQuotedTokenBytes) return reason;
  // cut is the first byte to drop. If it is a continuation byte, its character began earlier, and
  // the loop steps back to the lead byte: a three-byte character at token offsets 39 to 41 moves
  // cut from 40 to 39.
  std::size_t cut = start + kQuotedTokenBytes;
  while (cut > start && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  // The range stops before end, so the closing quote stays.
  reason.replace(cut, end - cut, "...");
  return reason;
}

Result<url::Url> readUrl(const JsonValue& value) {
  if (value.kind() != JsonValue::Kind::String) return base::invalidType(value, "a URL string");
  return url::parse(value.asString());
}

Result<std::string> readString(const JsonValue& value) {
  if (value.kind() != JsonValue::Kind::String) return base::invalidType(value, "a string");
  return value.asString();
}

// An optional text: absent or null leaves none.
template <class Record>
base::FieldCodec<Record, JsonValue> optionalText(std::optional<std::string> Record::*member,
                                                 std::string_view name) {
  // The lambda holds its own copy of the member pointer, as the codec outlives this call in the
  // static table of manifestFields().
  return base::customField<Record, JsonValue>(
      name, [member](const JsonValue& value, Record& record) -> Result<void> {
        if (value.isNull()) return {};
        auto text = readString(value);
        if (!text) return text.error();
        record.*member = std::move(*text);
        return {};
      });
}

Result<PlatformEntry> readPlatformEntry(const JsonValue& entry) {
  // Built on the first call and then shared by all entries of all feeds; the callbacks keep no
  // state of their own.
  static const std::vector<base::FieldCodec<PlatformEntry, JsonValue>> kFields = {
      base::requiredCustomField<PlatformEntry, JsonValue>(
          "url",
          [](const JsonValue& value, PlatformEntry& out) -> Result<void> {
            auto parsed = readUrl(value);
            if (!parsed) return parsed.error();
            out.url = std::move(*parsed);
            return {};
          }),
      base::requiredCustomField<PlatformEntry, JsonValue>(
          "signature",
          [](const JsonValue& value, PlatformEntry& out) -> Result<void> {
            auto text = readString(value);
            if (!text) return text.error();
            out.signature = std::move(*text);
            return {};
          }),
  };
  if (entry.kind() != JsonValue::Kind::Object)
    return base::invalidType(entry, "struct ReleaseManifestPlatform");
  PlatformEntry platform;
  if (auto read = base::decodeFields(entry, kFields, platform); !read) return read.error();
  return platform;
}

Result<void> readPlatforms(const JsonValue& value, ReleaseManifest& release) {
  if (value.isNull()) return {};
  if (value.kind() != JsonValue::Kind::Object) return base::invalidType(value, "a map");
  // Filled locally and moved into the release only after the last entry, so a bad entry leaves
  // release.platforms unset. An empty object still sets an empty map, unlike null, and
  // readManifest() then asks for no top-level url or signature.
  std::map<std::string, PlatformEntry> platforms;
  // Every entry must be well-formed, a repeated key's too; the last one given is the one kept.
  for (const auto& [key, entry] : value.members()) {
    auto read = readPlatformEntry(entry);
    if (!read) return read.error();
    // emplace would keep the first entry of a repeated key instead of the last.
    platforms.insert_or_assign(key, std::move(*read));
  }
  release.platforms = std::move(platforms);
  return {};
}

Result<void> readVersion(const JsonValue& value, ReleaseManifest& release) {
  auto text = readString(value);
  if (!text) return text.error();
  // A view into text, which must stay alive until parseVersion() has run. Every leading lower-case
  // v goes, so "vv1.2.3" is parsed as 1.2.3.
  std::string_view trimmed = *text;
  while (trimmed.starts_with('v')) trimmed.remove_prefix(1);
  auto version = base::parseVersion(trimmed);
  if (!version) return version.error();
  release.version = std::move(*version);
  return {};
}

Result<void> readPubDate(const JsonValue& value, ReleaseManifest& release) {
  if (value.isNull()) return {};
  auto text = readString(value);
  if (!text) return text.error();
  auto valid = validateRfc3339(*text);
  if (!valid) return fail(errors::invalidPubDate(valid.error().message));
  // The date is only validated; the feed's own spelling is what gets stored.
  release.pubDate = std::move(*text);
  return {};
}

Result<void> readReleaseUrl(const JsonValue& value, ReleaseManifest& release) {
  if (value.isNull()) return {};
  auto parsed = readUrl(value);
  if (!parsed) return parsed.error();
  release.url = std::move(*parsed);
  return {};
}

const std::vector<base::FieldCodec<ReleaseManifest, JsonValue>>& manifestFields() {
  using R = ReleaseManifest;
  // Only "version" is required by the table. "url" and "signature" are optional here because their
  // need depends on "platforms", which is known only after all fields are read.
  static const std::vector<base::FieldCodec<R, JsonValue>> kFields = {
      base::requiredCustomField<R, JsonValue>("version", readVersion, {"name"}),
      optionalText(&R::notes, "notes"),
      base::customField<R, JsonValue>("pub_date", readPubDate),
      base::customField<R, JsonValue>("platforms", readPlatforms),
      base::customField<R, JsonValue>("url", readReleaseUrl),
      optionalText(&R::signature, "signature"),
  };
  return kFields;
}

}  // namespace

Result<JsonValue> parseManifestBody(std::string_view body) {
  base::JsonFailure failure;
  auto document = base::readJson(body, &failure);
  if (!document) {
    // The shortening comes before withPosition(), since it needs the token's closing quote at the
    // very end of the reason.
    failure.reason = withShortLastRead(std::move(failure.reason));
    return fail(std::string(kDecodeError) + failure.withPosition());
  }
  return document;
}

Result<ReleaseManifest> readManifest(const JsonValue& manifest) {
  if (manifest.kind() != JsonValue::Kind::Object) return base::invalidType(manifest, "struct RemoteRelease");

  ReleaseManifest release;
  if (auto read = base::decodeFields(manifest, manifestFields(), release); !read) return read.error();

  // Without platforms the top-level url and signature describe the release, so both are needed. A
  // feed lacking both reports the url.
  if (!release.platforms) {
    if (!release.url) return fail(std::string(errors::kUrlNotSet));
    if (!release.signature) return fail(std::string(errors::kSignatureNotSet));
  }
  // Taken from the document, not rebuilt from the decoded fields, and set only once every check
  // has passed.
  release.raw = manifest.toJson();
  return release;
}

}  // namespace halvex::release
