#include "services/updater/feed/http_client.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>

#include "base/ascii.h"
#include "base/c_owner.h"
#include "base/try.h"
#include "services/updater/errors.h"
#include "services/updater/feed/curl_library.h"

namespace halvex::updater {
namespace {

// libcurl's functions: every caller below runs inside httpGet, after it has loaded the library.
const CurlLibrary& curl() {
  return *loadCurl().value();
}

void cleanupEasy(CURL* handle) {
  curl().easyCleanup(handle);
}
void freeHeaders(curl_slist* list) {
  curl().slistFreeAll(list);
}

// One owner per curl handle and header list; both are freed on every path out of httpGet.
using EasyHandle = base::COwner<CURL, cleanupEasy>;
using HeaderList = base::COwner<curl_slist, freeHeaders>;

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// What an exception thrown by a sink becomes: the error of the transfer it broke off.
Error errorFromException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for the response");
  } catch (const std::exception& exception) {
    return fail(exception.what());
  } catch (...) {
    return fail("the response could not be processed");
  }
}

struct Transfer {
  CURL* handle = nullptr;
  ResponseSink* sink = nullptr;
  ResponseHead head;
  bool headDelivered = false;
  bool declined = false;
  // Set by the response being read: whether it carries a "Location" header.
  bool redirecting = false;
  // Set once the headers of a redirect that httpGet will follow are complete: its body is not wanted.
  bool following = false;
  std::optional<Error> failure;

  // Delivers the head once; returns whether the body is wanted.
  bool deliverHead() {
    if (!headDelivered) {
      headDelivered = true;
      curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
      declined = !sink->onHead(head);
    }
    return !declined;
  }

  // One header line of the response being read. At the blank line that ends the headers of a response
  // that is not followed, the head goes to the sink: from then on the response counts as received,
  // whatever happens to its body.
  bool headerLine(std::string_view line) {
    if (headDelivered || following) return true;  // trailers of a chunked body
    if (line.starts_with("HTTP/")) {
      head.headers.clear();
      redirecting = false;
      return true;
    }
    std::string_view content = trimBlanks(line);
    if (content.empty()) {
      long status = 0;
      curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 100 && status <= 199) return true;
      following = status >= 300 && status <= 399 && redirecting;
      return following || deliverHead();
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    Header& header = head.headers.emplace_back(std::string(line.substr(0, colon)),
                                               std::string(trimBlanks(line.substr(colon + 1))));
    if (base::equalsIgnoringAsciiCase(header.first, "location") && !header.second.empty()) redirecting = true;
    return true;
  }

  // The absolute URL the response's "Location" names, as libcurl resolved it once the response was read;
  // null when there is none.
  const char* redirectTarget() const {
    char* target = nullptr;
    curl().easyGetinfo(handle, CURLINFO_REDIRECT_URL, &target);
    return target;
  }
};

// The two callbacks are the boundary between libcurl and our code: nothing thrown may unwind through
// libcurl's frames, so a throwing sink ends the transfer with its error instead.
size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  try {
    return transfer->headerLine(std::string_view(data, length)) ? length : 0;
  } catch (...) {
    transfer->failure = errorFromException();
    return 0;
  }
}

size_t onBodyChunk(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  try {
    if (transfer->following) return length;
    if (!transfer->deliverHead()) return CURL_WRITEFUNC_ERROR;
    auto accepted = transfer->sink->onBody(std::span(reinterpret_cast<const std::uint8_t*>(data), length));
    if (!accepted) {
      transfer->failure = accepted.error();
      return CURL_WRITEFUNC_ERROR;
    }
    return length;
  } catch (...) {
    transfer->failure = errorFromException();
    return CURL_WRITEFUNC_ERROR;
  }
}

std::string curlText(CURLcode code, const char* detail) {
  if (detail != nullptr && detail[0] != '\0') return detail;
  return curl().easyStrerror(code);
}

// A proxy string as messages show it: whatever sits between "://" and the last "@" is credentials.
std::string withoutCredentials(std::string_view proxy) {
  auto at = proxy.rfind('@');
  if (at == std::string_view::npos) return std::string(proxy);
  auto separator = proxy.find("://");
  std::string_view scheme = separator != std::string_view::npos && separator < at
                                ? proxy.substr(0, separator + 3)
                                : std::string_view();
  return std::string(scheme) + std::string(proxy.substr(at + 1));
}

// Sets the proxy of one request of the chain. Returns the proxy's address for messages, or nothing when
// the request goes direct (or libcurl picks its proxy from the environment).
Result<std::optional<std::string>> applyProxy(CURL* handle, const HttpOptions& options,
                                              const std::string& url) {
  if (options.proxy) {
    curl().easySetopt(handle, CURLOPT_PROXY, options.proxy->c_str());
    if (options.proxy->empty()) return std::optional<std::string>();
    return std::optional<std::string>(withoutCredentials(*options.proxy));
  }
  if (options.noProxy) {
    curl().easySetopt(handle, CURLOPT_NOPROXY, "*");
    return std::optional<std::string>();
  }
  if (!options.proxyResolver) return std::optional<std::string>();
  auto answers = options.proxyResolver->lookup(url);
  if (!answers) return fail(errors::proxyLookupFailed(answers.error().message));
  auto proxy = TRY(firstUsableProxy(*answers));
  // The answer is exact: an empty proxy string overrides the environment, an empty exception list too.
  curl().easySetopt(handle, CURLOPT_PROXY, proxy.address.c_str());
  curl().easySetopt(handle, CURLOPT_NOPROXY, "");
  curl().easySetopt(handle, CURLOPT_PROXYUSERNAME, proxy.username ? proxy.username->c_str() : nullptr);
  curl().easySetopt(handle, CURLOPT_PROXYPASSWORD, proxy.password ? proxy.password->c_str() : nullptr);
  if (proxy.direct()) return std::optional<std::string>();
  return std::optional<std::string>(proxy.address);
}

// Whether a failed request failed at its proxy: the proxy could not be resolved or reached, refused the
// tunnel (a status other than 2xx, 407 included), or broke off or ran out of time before the tunnel was open.
bool failedAtProxy(CURL* handle, CURLcode code) {
  if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT || code == CURLE_PROXY)
    return true;
  long connectStatus = 0;
  curl().easyGetinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
  bool tunnelOpen = connectStatus >= 200 && connectStatus <= 299;
  if (connectStatus != 0 && !tunnelOpen) return true;
  return !tunnelOpen && (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
                         code == CURLE_OPERATION_TIMEDOUT);
}

}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const Header& entry : headers) {
    if (base::equalsIgnoringAsciiCase(entry.first, name)) return entry.second;
  }
  return std::nullopt;
}

Result<void> validateHeader(const Header& header) {
  if (!base::isHttpToken(header.first)) return fail(std::string(errors::kInvalidHeaderName));
  for (char c : header.second) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return fail(std::string(errors::kInvalidHeaderValue));
  }
  return {};
}

Result<void> httpGet(const std::string& url, const HttpOptions& options, ResponseSink& sink) {
  TRY(loadCurl());
  EasyHandle easy(curl().easyInit());
  if (!easy) return fail("failed to initialise the HTTP client");
  CURL* handle = easy.get();

  HeaderList headerList;
  for (const Header& header : options.headers) {
    TRY(validateHeader(header));
    std::string line = header.first + (header.second.empty() ? ";" : ": " + header.second);
    curl_slist* grown = curl().slistAppend(headerList.get(), line.c_str());
    if (grown == nullptr) return fail(std::string(errors::kInvalidHeaderValue));
    // `grown` is the same list with one more node: hand its ownership over without freeing the old head.
    (void)headerList.release();
    headerList.reset(grown);
  }

  Transfer transfer;
  transfer.handle = handle;
  transfer.sink = &sink;
  char detail[CURL_ERROR_SIZE] = {};
  const char* protocols = options.allowInsecureTransport ? "http,https" : "https";

  curl().easySetopt(handle, CURLOPT_HTTPGET, 1L);
  curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl().easySetopt(handle, CURLOPT_ERRORBUFFER, detail);
  // Also refuses a redirect to another scheme, since every URL of the chain is set here.
  curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  // A proxy's answer to CONNECT is not the server's response: keep it away from the head.
  curl().easySetopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl().easySetopt(handle, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl().easySetopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  curl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl().easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  curl().easySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
  // Large reads mean fewer callbacks and fewer, larger hash updates on big archives.
  curl().easySetopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024L);
  // CAINFO names the extra certificates; the system store stays trusted through the default CAPATH.
  if (!options.extraCaFile.empty()) curl().easySetopt(handle, CURLOPT_CAINFO, options.extraCaFile.c_str());
  if (options.acceptInvalidCerts) curl().easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
  if (options.acceptInvalidHostnames) curl().easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl().easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, onBodyChunk);
  curl().easySetopt(handle, CURLOPT_WRITEDATA, &transfer);

  // The total time-out covers the whole chain and its proxy lookups, as it would if libcurl followed the
  // redirects itself.
  const auto deadline = std::chrono::steady_clock::now() + options.totalTimeout;
  std::string target = url;
  for (long redirects = 0;; ++redirects) {
    auto proxy = TRY(applyProxy(handle, options, target));
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    curl().easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
    curl().easySetopt(handle, CURLOPT_URL, target.c_str());
    transfer.following = false;
    detail[0] = '\0';

    CURLcode code = curl().easyPerform(handle);
    if (transfer.failure) return *transfer.failure;
    if (transfer.declined) return {};
    if (code != CURLE_OK) {
      if (proxy && failedAtProxy(handle, code))
        return fail(errors::proxyFailed(*proxy, curlText(code, detail)));
      return fail(curlText(code, detail));
    }
    if (!transfer.following) {
      transfer.deliverHead();
      return {};
    }
    if (redirects == kMaxRedirects)
      return fail("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
    const char* next = transfer.redirectTarget();
    // A "Location" libcurl could not resolve: the redirect is the final response (its body was dropped).
    if (next == nullptr) {
      transfer.deliverHead();
      return {};
    }
    target = next;
  }
}

}  // namespace halvex::updater
