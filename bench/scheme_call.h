// A page call as the web view hands it to the scheme handler, with a real page's headers: what the dispatch
// benchmarks send.
#pragma once

#include "ipc/scheme_request.h"

namespace halvex::bench {

inline constexpr const char* kInvokeKey = "abcdeABCDE0123456789";

inline ipc::SchemeRequest schemeCall(const char* path, const char* body) {
  ipc::SchemeRequest request;
  request.method = "POST";
  request.path = path;
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", kInvokeKey},
                     {"Origin", "https://127.0.0.1:18443"},
                     {"Bridge-Callback", "3141592653"},
                     {"Bridge-Error", "2718281828"},
                     {"Accept", "*/*"},
                     {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}};
  request.body = body;
  return request;
}

}  // namespace halvex::bench
