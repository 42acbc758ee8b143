#include "services/updater/feed/curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace halvex::updater {
namespace {

// The soname of libcurl 7.16 and later: the library the headers this file was built with describe.
constexpr const char* kSoname = "libcurl.so.4";

template <class Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));  // NOLINT: dlsym gives an object pointer
  return function != nullptr;
}

Result<const CurlLibrary*> load() {
  static CurlLibrary curl{};
  void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return fail(std::string("the HTTP client cannot be loaded: ") + (why ? why : kSoname));
  }
  using GlobalInit = CURLcode (*)(long);
  GlobalInit globalInit = nullptr;
  if (!find(library, "curl_global_init", globalInit) || !find(library, "curl_easy_init", curl.easyInit) ||
      !find(library, "curl_easy_cleanup", curl.easyCleanup) ||
      !find(library, "curl_easy_setopt", curl.easySetopt) ||
      !find(library, "curl_easy_getinfo", curl.easyGetinfo) ||
      !find(library, "curl_easy_perform", curl.easyPerform) ||
      !find(library, "curl_easy_strerror", curl.easyStrerror) ||
      !find(library, "curl_slist_append", curl.slistAppend) ||
      !find(library, "curl_slist_free_all", curl.slistFreeAll)) {
    return fail(std::string("the HTTP client cannot be loaded: ") + kSoname + " lacks a function it needs");
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("failed to initialise the HTTP client");
  return &curl;
}

}  // namespace

Result<const CurlLibrary*> loadCurl() {
  // curl_global_init must not race with any other curl call: the first caller loads, the others wait.
  static std::once_flag once;
  static Result<const CurlLibrary*> loaded = fail("");
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace halvex::updater
