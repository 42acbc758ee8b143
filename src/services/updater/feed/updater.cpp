#include "services/updater/feed/updater.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "base/try.h"
#include "halvex/build_settings.h"
#include "release/manifest.h"
#include "release/selection.h"
#include "release/signature.h"
#include "release/target.h"
#include "services/updater/bundle_path.h"
#include "services/updater/errors.h"
#include "services/updater/feed/background_hasher.h"
#include "services/updater/feed/http_client.h"

namespace halvex::updater {
namespace {

// Names the updater component and the version of the build it runs in.
std::string userAgent() {
  return "halvex-updater/" + std::string(settings::kVersion);
}

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

std::vector<Header> withDefaultAccept(std::vector<Header> headers, std::string_view accept) {
  bool hasAccept = std::any_of(headers.begin(), headers.end(), [](const Header& header) {
    return base::equalsIgnoringAsciiCase(header.first, "accept");
  });
  if (!hasAccept) headers.emplace_back("accept", std::string(accept));
  return headers;
}

HttpOptions httpOptionsFor(const UpdaterState& state, std::vector<Header> headers,
                           std::chrono::milliseconds defaultTimeout) {
  HttpOptions options;
  options.userAgent = userAgent();
  options.headers = std::move(headers);
  options.connectTimeout = state.limits.connectTimeout;
  options.totalTimeout = state.timeout.value_or(defaultTimeout);
  options.lowSpeedBytesPerSecond = state.limits.lowSpeedBytesPerSecond;
  options.lowSpeedTime = state.limits.lowSpeedTime;
  options.proxy = state.proxy;
  options.noProxy = state.noProxy;
  options.proxyResolver = state.proxyResolver;
  options.extraCaFile = state.trustedCertificateFile;
  options.acceptInvalidCerts = state.settings.dangerousAcceptInvalidCerts;
  options.acceptInvalidHostnames = state.settings.dangerousAcceptInvalidHostnames;
  return options;
}

// The length the response announces, if it announces a valid one. A body announced over its bound fails on
// the headers, instead of after a body that a hostile server may never send.
std::optional<std::uint64_t> announcedLength(const ResponseHead& head) {
  auto value = head.header("content-length");
  return value ? parseContentLength(*value) : std::nullopt;
}

std::string manifestTooLarge(std::size_t maxBytes) {
  return "the update manifest is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string archiveTooLarge(std::size_t maxBytes) {
  return "the update archive is larger than " + std::to_string(maxBytes) + " bytes";
}

Result<void> validateHeaders(const std::vector<Header>& headers) {
  for (const Header& header : headers) {
    TRY(validateHeader(header));
  }
  return {};
}

// Collects a manifest body, refusing one larger than the manifest bound.
class ManifestSink : public ResponseSink {
 public:
  explicit ManifestSink(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  bool onHead(const ResponseHead& head) override {
    headSeen = true;
    status = head.status;
    const auto length = announcedLength(head);
    tooLarge = isSuccess(head.status) && length && *length > maxBytes_;
    return isSuccess(head.status) && !tooLarge;
  }
  Result<void> onBody(std::span<const std::uint8_t> chunk) override {
    if (body.size() + chunk.size() > maxBytes_) return fail(manifestTooLarge(maxBytes_));
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return {};
  }

  bool headSeen = false;
  long status = 0;
  // Set when the headers announce a body over the bound; the body is then declined.
  bool tooLarge = false;
  std::string body;

 private:
  std::size_t maxBytes_;
};

// Appends the archive to one buffer and hashes it as the bytes arrive, so that only the final signature
// checks remain once the body is complete. With an announced length the buffer is reserved whole and the
// hashing runs on a second thread that follows the buffer; without one it runs inline on every chunk.
class ArchiveSink : public ResponseSink {
 public:
  // Below this size a second thread costs more than the hashing it takes over.
  static constexpr std::size_t kBackgroundHashingFrom = std::size_t{1} << 20;

  ArchiveSink(release::ReleaseVerifier& verifier, std::size_t maxBytes, const ChunkCallback& onChunk)
      : verifier_(verifier), maxBytes_(maxBytes), onChunk_(onChunk) {}

  bool onHead(const ResponseHead& head) override {
    status = head.status;
    if (!isSuccess(head.status)) return false;
    total_ = announcedLength(head);
    tooLarge = total_ && *total_ > maxBytes_;
    if (tooLarge) return false;
    if (total_) {
      archive.reserve(static_cast<std::size_t>(*total_));
      if (*total_ >= kBackgroundHashingFrom) startBackgroundHashing();
    }
    return true;
  }
  Result<void> onBody(std::span<const std::uint8_t> chunk) override {
    if (archive.size() + chunk.size() > maxBytes_) return fail(archiveTooLarge(maxBytes_));
    // More bytes than announced would move the buffer under the hasher: hash the rest inline instead.
    if (hasher_ && archive.size() + chunk.size() > archive.capacity()) stopBackgroundHashing();
    archive.insert(archive.end(), chunk.begin(), chunk.end());
    if (hasher_) {
      hasher_->publish(archive.size());
    } else {
      verifier_.update(chunk);
    }
    if (onChunk_) onChunk_(chunk.size(), total_);
    return {};
  }

  // The system may refuse a second thread; then hasher_ stays empty and onBody hashes every chunk inline.
  void startBackgroundHashing() {
    try {
      hasher_.emplace(archive.data(),
                      [this](std::span<const std::uint8_t> range) { verifier_.update(range); });
    } catch (const std::system_error&) {
    }
  }

  // Waits for the hasher to catch up with the last chunk.
  void stopBackgroundHashing() {
    if (!hasher_) return;
    hasher_->drain();
    hasher_.reset();
  }

  long status = 0;
  // Set when the headers announce a body over the bound; the body is then declined.
  bool tooLarge = false;
  std::vector<std::uint8_t> archive;

 private:
  release::ReleaseVerifier& verifier_;
  std::size_t maxBytes_;
  const ChunkCallback& onChunk_;
  std::optional<std::uint64_t> total_;
  std::optional<BackgroundHasher> hasher_;
};

}  // namespace

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F))) return std::nullopt;
  }
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

Result<Updater> Updater::make(UpdaterState state, base::Version currentVersion,
                              const std::filesystem::path& executable) {
  if (state.settings.endpoints.empty()) return fail(std::string(errors::kNoEndpoints));
  auto os = TRY(release::currentTarget());
  auto arch = TRY(release::currentArch());
  auto bundle = TRY(bundlePathFor(executable));
  Updater updater;
  updater.target_ = state.target.value_or(os);
  updater.arch_ = std::move(arch);
  updater.installKind_ = std::string(installKindOf(bundle));
  updater.bundlePath_ = std::move(bundle);
  updater.currentVersion_ = std::move(currentVersion);
  updater.state_ = std::move(state);
  return updater;
}

Result<std::optional<Update>> Updater::check() const {
  auto headers = withDefaultAccept(state_.headers, "application/json");
  TRY(validateHeaders(headers));
  HttpOptions options = httpOptionsFor(state_, std::move(headers), state_.limits.manifestTimeout);
  options.allowInsecureTransport = state_.settings.dangerousInsecureTransportProtocol;

  const std::string currentText = currentVersion_.toString();
  const release::UrlVariables variables{release::encodeVersionForUrl(currentText), target_, arch_,
                                        installKind_};

  std::optional<Error> lastError;
  std::optional<release::ReleaseManifest> manifest;
  for (const url::Url& endpoint : state_.settings.endpoints) {
    auto url = TRY(url::parse(release::substituteUrlVariables(endpoint.href(), variables)));

    ManifestSink sink(state_.limits.maxManifestBytes);
    auto sent = httpGet(url.href(), options, sink);
    if (sink.tooLarge) return fail(manifestTooLarge(state_.limits.maxManifestBytes));
    if (!sent) {
      // Without a response the endpoint is unreachable: try the next one. A body that breaks off ends it all.
      if (!sink.headSeen) {
        lastError = sent.error();
        continue;
      }
      return sent.error();
    }
    if (!isSuccess(sink.status)) continue;
    if (sink.status == 204) return std::optional<Update>();

    auto document = TRY(release::parseManifestBody(sink.body));
    auto read = release::readManifest(document);
    if (!read) {
      lastError = read.error();
      continue;
    }
    lastError.reset();
    manifest = std::move(*read);
    break;
  }
  if (lastError) return *lastError;
  if (!manifest) return fail(std::string(errors::kNoValidRelease));

  if (!release::isOffered(manifest->version, currentVersion_, state_.settings.allowDowngrades))
    return std::optional<Update>();

  auto os = TRY(release::currentTarget());
  auto asset = TRY(release::selectAsset(*manifest, state_.target, os, arch_, installKind_));

  Update update{
      .version = manifest->version.toString(),
      .currentVersion = currentText,
      .downloadUrl = std::move(asset.url),
      .signature = std::move(asset.signature),
      .notes = std::move(manifest->notes),
      .pubDate = std::move(manifest->pubDate),
      .rawJson = std::move(manifest->raw),
      .target = target_,
      .bundlePath = bundlePath_,
      .installKind = installKind_,
      .state = state_,
  };
  return std::optional<Update>(std::move(update));
}

Result<std::vector<std::uint8_t>> download(const Update& update, const ChunkCallback& onChunk,
                                           const FinishCallback& onFinish) {
  const UpdaterState& state = update.state;
  // Parsing the key and signature first means a release that can never verify costs no download.
  auto verifier = release::ReleaseVerifier::start(state.settings.pubkey, update.signature, update.version,
                                                  state.settings.requireSignedVersion);
  if (!verifier) return verifier.error();

  auto headers = withDefaultAccept(state.headers, "application/octet-stream");
  TRY(validateHeaders(headers));
  HttpOptions options = httpOptionsFor(state, std::move(headers), state.limits.downloadTimeout);
  // The same transport rule as the check: the signature proves the bytes, not the privacy of the download.
  options.allowInsecureTransport = state.settings.dangerousInsecureTransportProtocol;

  ArchiveSink sink(*verifier, state.limits.maxArchiveBytes, onChunk);
  TRY(httpGet(update.downloadUrl.href(), options, sink));
  if (sink.tooLarge) return fail(archiveTooLarge(state.limits.maxArchiveBytes));
  if (!isSuccess(sink.status)) return fail(errors::downloadStatus(sink.status));
  sink.stopBackgroundHashing();
  if (onFinish) onFinish();
  TRY(verifier->finish(sink.archive));
  return std::move(sink.archive);
}

}  // namespace halvex::updater
