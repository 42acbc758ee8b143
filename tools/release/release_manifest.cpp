/*
 * Builds the JSON update manifest and returns it only if the updater's own code accepts it.
 * buildManifest checks the date and URL first, has verifyArchive check the signature over the
 * archive, composes the text, and passes it to readBack, which parses it and selects an asset for
 * this build's target. Each step returns on error, so no unchecked text gets out. The same Base64
 * signature string is verified, written and compared at the end, so what is published is what was
 * checked.
 */
#include "release/release_manifest.h"

#include <sodium.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "release/file_io.h"
#include "release/manifest.h"
#include "release/rfc3339.h"
#include "release/selection.h"
#include "release/signature.h"
#include "release/target.h"
#include "url/url.h"

namespace halvex::release {
namespace {

std::string base64(std::string_view bytes) {
  // The encoded length counts a terminating NUL: 3 bytes need 5, and the resize below leaves 4
  // characters.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

Result<void> verifyArchive(const ManifestRequest& request, const std::string& pubkeyBase64,
                           const std::string& signatureBase64) {
  // The updater's own verifier, fed in chunks; the archive is read whole only for legacy signatures,
  // which sign the message itself.
  auto verifier = ReleaseVerifier::start(pubkeyBase64, signatureBase64, request.version.toString(),
                                         /*requireSignedVersion=*/true);
  if (!verifier) return verifier.error();
  std::vector<std::uint8_t> whole;
  auto read = readChunks(request.archive, [&](std::span<const std::uint8_t> chunk) {
    verifier->update(chunk);
    whole.insert(whole.end(), chunk.begin(), chunk.end());
  });
  if (!read) return read;
  auto verified = verifier->finish(whole);
  if (!verified)
    return fail("the signature does not fit `" + request.archive.string() + "`: " + verified.error().message);
  return {};
}

// What the updater of this build will make of the text: it must read as a release and select this entry.
Result<void> readBack(const std::string& text, const std::string& url, const std::string& signatureBase64) {
  auto document = parseManifestBody(text);
  if (!document) return document.error();
  auto manifest = readManifest(*document);
  if (!manifest) return manifest.error();
  auto target = currentTarget();
  if (!target) return target.error();
  auto arch = currentArch();
  if (!arch) return arch.error();
  auto asset = selectAsset(*manifest, std::nullopt, *target, *arch, kPackageKind);
  if (!asset) return asset.error();
  // buildManifest passes the parsed URL's href here, not the request's text, so a URL that parsing
  // merely normalizes does not fail this check.
  if (asset->url.href() != url)
    return fail("the download URL `" + url + "` reads back as `" + asset->url.href() + "`");
  if (asset->signature != signatureBase64) return fail("the signature does not read back unchanged");
  return {};
}

}  // namespace

// If the target or arch lookup fails, the keys contain "unknown", but buildManifest does not
// return such a manifest: readBack fails on the same lookups.
std::vector<std::string> platformKeys() {
  const std::string target = currentTarget().ok() ? *currentTarget() : "unknown";
  const std::string arch = currentArch().ok() ? *currentArch() : "unknown";
  return {target + "-" + arch + "-" + std::string(kPackageKind), target + "-" + arch};
}

Result<std::string> buildManifest(const ManifestRequest& request) {
  if (sodium_init() < 0) return fail("libsodium cannot start");
  // The date is only checked; the manifest carries the request's text unchanged.
  auto date = validateRfc3339(request.pubDate);
  if (!date)
    return fail("the publication date `" + request.pubDate +
                "` is not an RFC 3339 time: " + date.error().message);

  auto url = url::parse(request.url);
  if (!url) return fail("the download URL `" + request.url + "` does not parse: " + url.error().message);

  const std::string pubkeyBase64 = base64(request.publicKeyText);
  const std::string signatureBase64 = base64(request.signatureText);
  auto verified = verifyArchive(request, pubkeyBase64, signatureBase64);
  if (!verified) return verified.error();

  nlohmann::ordered_json entry = {{"signature", signatureBase64}, {"url", url->href()}};
  nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
  // Both keys get the same entry, so a lookup by either one finds the same URL and signature.
  for (const std::string& key : platformKeys()) platforms[key] = entry;
  // ordered_json keeps insertion order, so the text starts with the version; the default json type
  // would sort the keys.
  const nlohmann::ordered_json manifest = {{"version", request.version.toString()},
                                           {"notes", request.notes},
                                           {"pub_date", request.pubDate},
                                           {"platforms", platforms}};
  std::string text;
  try {
    // dump throws on a string that is not valid UTF-8. The date and URL have passed their parsers
    // by now, so the message names the notes.
    text = manifest.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return fail("the release notes are not UTF-8 text");
  }

  auto readable = readBack(text, url->href(), signatureBase64);
  if (!readable) return fail("the manifest would not read as a release: " + readable.error().message);
  return text;
}

std::string rfc3339Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills in UTC, which is what the literal Z in the format below states.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace halvex::release
