/*
 * Builds the update manifest and refuses to return one that this build's own updater code would
 * reject. buildManifest turns the request into entries, checks each file against its signature,
 * writes the JSON and then parses that text again through readBack. The entries carry the data
 * through all these steps, so what is verified, written and read back is the same. The first
 * failure ends the work, and no text is returned.
 */
#include "release/release_manifest.h"

#include <sodium.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "release/debian_package.h"
#include "release/file_io.h"
#include "release/manifest.h"
#include "release/rfc3339.h"
#include "release/selection.h"
#include "release/signature.h"
#include "release/target.h"
#include "url/url.h"

namespace halvex::release {
namespace {

// The buffer includes room for the NUL that libsodium writes, and the resize drops it: 5 bytes
// need 9 characters and leave 8.
std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

// One download of the release: its file, URL and signature, and the install kind it is for.
struct Entry {
  std::filesystem::path file;
  std::string url;  // as the URL parser writes it
  // The whole signature file encoded once more, although its own lines already hold Base64.
  std::string signatureBase64;
  // Only a view, so the text behind it must outlive the entry.
  std::string_view kind;
};

Result<void> verifyFile(const Entry& entry, const base::Version& version, const std::string& pubkeyBase64) {
  // The updater's own verifier, fed in chunks; the file is read whole only for legacy signatures, which
  // sign the message itself.
  auto verifier = ReleaseVerifier::start(pubkeyBase64, entry.signatureBase64, version.toString(),
                                         /*requireSignedVersion=*/true);
  if (!verifier) return verifier.error();
  std::vector<std::uint8_t> whole;
  // Each chunk goes to the verifier and is also kept in `whole`, which finish and the Debian check
  // use afterwards. Memory use therefore grows with the size of the file.
  auto read = readChunks(entry.file, [&](std::span<const std::uint8_t> chunk) {
    verifier->update(chunk);
    whole.insert(whole.end(), chunk.begin(), chunk.end());
  });
  if (!read) return read;
  auto verified = verifier->finish(whole);
  if (!verified)
    return fail("the signature does not fit `" + entry.file.string() + "`: " + verified.error().message);
  // Comes after the signature check, so a wrongly signed file is reported as such even when it is
  // not a package either.
  if (entry.kind == kDebKind && !isDebianPackage(whole))
    return fail("`" + entry.file.string() + "` is not a Debian package");
  return {};
}

// What the updater of this build will make of the text: it must read as a release, and an install of each
// entry's kind must select that entry.
Result<void> readBack(const std::string& text, const std::vector<Entry>& entries) {
  auto document = parseManifestBody(text);
  if (!document) return document.error();
  auto manifest = readManifest(*document);
  if (!manifest) return manifest.error();
  auto target = currentTarget();
  if (!target) return target.error();
  auto arch = currentArch();
  if (!arch) return arch.error();
  for (const Entry& entry : entries) {
    // The entry's kind decides which platform key is looked up, so a key written wrongly shows
    // here as a missing or different asset.
    auto asset = selectAsset(*manifest, std::nullopt, *target, *arch, entry.kind);
    if (!asset) return asset.error();
    if (asset->url.href() != entry.url)
      return fail("the download URL `" + entry.url + "` reads back as `" + asset->url.href() + "`");
    if (asset->signature != entry.signatureBase64) return fail("the signature does not read back unchanged");
  }
  return {};
}

Result<Entry> entryFor(std::filesystem::path file, const std::string& url, const std::string& signatureText,
                       std::string_view kind) {
  auto parsed = url::parse(url);
  if (!parsed) return fail("the download URL `" + url + "` does not parse: " + parsed.error().message);
  // Stores the parser's spelling of the URL instead of the caller's. readBack compares with a
  // parsed URL too, so a harmless rewrite by the parser does not count as a difference.
  return Entry{std::move(file), parsed->href(), base64(signatureText), kind};
}

std::string platformPrefix() {
  // The key functions return plain strings and cannot report an error, hence the fallback.
  // buildManifest still fails on such a build, because readBack returns the error of currentTarget
  // or currentArch.
  const std::string target = currentTarget().ok() ? *currentTarget() : "unknown";
  const std::string arch = currentArch().ok() ? *currentArch() : "unknown";
  return target + "-" + arch;
}

}  // namespace

std::vector<std::string> platformKeys() {
  return {platformPrefix() + "-" + std::string(kBundleKind), platformPrefix()};
}

std::string debianPackageKey() {
  return platformPrefix() + "-" + std::string(kDebKind);
}

Result<std::string> buildManifest(const ManifestRequest& request) {
  // sodium_init returns 1 when the library is already running, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return fail("libsodium cannot start");
  auto date = validateRfc3339(request.pubDate);
  if (!date)
    return fail("the publication date `" + request.pubDate +
                "` is not an RFC 3339 time: " + date.error().message);

  std::vector<Entry> entries;
  auto archive = entryFor(request.archive, request.url, request.signatureText, kBundleKind);
  if (!archive) return archive.error();
  entries.push_back(std::move(*archive));
  if (const auto& deb = request.debianPackage) {
    auto package = entryFor(deb->package, deb->url, deb->signatureText, kDebKind);
    if (!package) return package.error();
    entries.push_back(std::move(*package));
  }
  const std::string pubkeyBase64 = base64(request.publicKeyText);
  // Every file is verified before any JSON is made, the archive first and then the package.
  for (const Entry& entry : entries)
    if (auto verified = verifyFile(entry, request.version, pubkeyBase64); !verified) return verified.error();

  // The ordered JSON type keeps insertion order, which fixes the order of the keys in the output.
  nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
  for (const Entry& entry : entries) {
    const nlohmann::ordered_json value = {{"signature", entry.signatureBase64}, {"url", entry.url}};
    if (entry.kind == kDebKind) {
      platforms[debianPackageKey()] = value;
    } else {
      // The archive is listed twice with the same value, under the specific key and the general
      // one. The package gets its own key only, so it never replaces the archive's general entry.
      for (const std::string& key : platformKeys()) platforms[key] = value;
    }
  }
  const nlohmann::ordered_json manifest = {{"version", request.version.toString()},
                                           {"notes", request.notes},
                                           {"pub_date", request.pubDate},
                                           {"platforms", platforms}};
  std::string text;
  // dump throws on invalid UTF-8. The notes are the one free text here: the version, date, URLs
  // and signatures have been parsed, checked or encoded by now.
  try {
    text = manifest.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return fail("the release notes are not UTF-8 text");
  }

  auto readable = readBack(text, entries);
  if (!readable) return fail("the manifest would not read as a release: " + readable.error().message);
  return text;
}

std::string rfc3339Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The result takes 20 characters and a NUL.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace halvex::release
