#include "host/committed_page.h"

#include "url/url.h"

namespace halvex::host {
namespace {

// Scheme, host and port: what no same-document navigation can change, and all the access check reads.
bool sameSchemeHostPort(std::string_view a, std::string_view b) {
  Result<url::Url> left = url::parse(a);
  Result<url::Url> right = url::parse(b);
  return left && right && left->scheme() == right->scheme() && left->hasHost() && right->hasHost() &&
         left->host() == right->host();
}

}  // namespace

void CommittedPage::loadStarted() {
  loading_ = true;
}

void CommittedPage::committed(std::string url) {
  url_ = std::move(url);
  ++number_;
  loading_ = false;
}

void CommittedPage::loadEnded() {
  loading_ = false;
}

void CommittedPage::addressChanged(std::string_view url) {
  if (loading_ || url == url_ || !sameSchemeHostPort(url, url_)) return;
  url_ = std::string(url);
}

}  // namespace halvex::host
