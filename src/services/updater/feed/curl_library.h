// libcurl, loaded when the first transfer starts instead of with the program.
//
// libcurl brings a dozen libraries of its own (OpenSSL, GnuTLS, LDAP, SASL, libssh2, librtmp ...) that nothing
// else in the program uses; linked, the dynamic loader maps and relocates them before main on every start
// (about 6 ms and 2 MiB here), for a client the update task first needs 15 s later.
#pragma once

#include <curl/curl.h>

#include "base/result.h"

namespace halvex::updater {

// The libcurl functions the HTTP client calls, as libcurl.so.4 exports them.
struct CurlLibrary {
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easyPerform)(CURL*);
  const char* (*easyStrerror)(CURLcode);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// Loads and initialises libcurl once (curl_global_init), on whichever thread asks first; every later call
// returns the same answer. The library stays loaded for the rest of the process.
Result<const CurlLibrary*> loadCurl();

}  // namespace halvex::updater
