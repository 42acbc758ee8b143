#include "services/updater/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "base/ascii.h"
#include "services/updater/errors.h"

namespace halvex::updater {
namespace {

// One owner per curl handle and header list; both are freed on every path out of httpGet.
struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init is not safe to race with other curl calls; run it once before the first handle.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
  // Set by the response being read: whether its "Location" names a redirect that libcurl will follow.
  bool redirecting = false;
  std::optional<Error> failure;

  // Delivers the head once; returns whether the body is wanted.
  bool deliverHead() {
    if (!headDelivered) {
      headDelivered = true;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
      declined = !sink->onHead(head);
    }
    return !declined;
  }

  // One header line of any response of the chain. At the blank line that ends the headers of the response
  // that will not be followed, the head goes to the sink: from then on the response counts as received,
  // whatever happens to its body.
  bool headerLine(std::string_view line) {
    if (headDelivered) return true;  // trailers of a chunked body
    if (line.starts_with("HTTP/")) {
      head.headers.clear();
      redirecting = false;
      return true;
    }
    std::string_view content = trimBlanks(line);
    if (content.empty()) {
      long status = 0;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
      bool interim = status >= 100 && status <= 199;
      bool followed = status >= 300 && status <= 399 && redirecting;
      return interim || followed || deliverHead();
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    Header& header = head.headers.emplace_back(std::string(line.substr(0, colon)),
                                               std::string(trimBlanks(line.substr(colon + 1))));
    if (base::equalsIgnoringAsciiCase(header.first, "location") && !header.second.empty()) redirecting = true;
    return true;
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
  return curl_easy_strerror(code);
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
  initialiseCurlOnce();
  EasyHandle easy(curl_easy_init());
  if (!easy) return fail("failed to initialise the HTTP client");
  CURL* handle = easy.get();

  HeaderList headerList;
  for (const Header& header : options.headers) {
    auto valid = validateHeader(header);
    if (!valid) return valid;
    std::string line = header.first + (header.second.empty() ? ";" : ": " + header.second);
    curl_slist* grown = curl_slist_append(headerList.get(), line.c_str());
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

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  // A proxy's answer to CONNECT is not the server's response: keep it away from the head.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
  // Large reads mean fewer callbacks and fewer, larger hash updates on big archives.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024L);
  if (options.proxy) curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy->c_str());
  if (options.noProxy) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  // CAINFO names the extra certificates; the system store stays trusted through the default CAPATH.
  if (!options.extraCaFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, options.extraCaFile.c_str());
  if (options.acceptInvalidCerts) curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
  if (options.acceptInvalidHostnames) curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBodyChunk);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(handle);
  if (transfer.failure) return *transfer.failure;
  if (transfer.declined) return {};
  if (code != CURLE_OK) return fail(curlText(code, detail));
  // A redirect response that libcurl did not follow after all is the final one.
  transfer.deliverHead();
  return {};
}

}  // namespace halvex::updater
