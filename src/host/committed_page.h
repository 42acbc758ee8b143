// The page the main frame shows, as the bridge must credit it: the URL and number of the document that
// last committed.
//
// The engine's own address of the web view runs ahead of the page: it names a redirect target, or an
// address being loaded on request, while the previous document is still shown and can still post
// messages. Calls are the committed document's, so its address changes only at a commit, and with a
// same-document navigation of that document (history.pushState, a fragment), which keeps the scheme, host
// and port and happens outside a load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::host {

class CommittedPage {
 public:
  // A main-frame load began; until it commits or ends, the address it reports is not the page's.
  void loadStarted();
  // The main frame committed a new document at `url` (a navigation or a reload): a new page.
  void committed(std::string url);
  // The main-frame load ended, whether it committed, failed or was given up.
  void loadEnded();
  // The engine reports `url` as the web view's address.
  void addressChanged(std::string_view url);

  // The committed document's URL; empty before the first commit.
  const std::string& url() const { return url_; }
  // 0 before the first commit, then one more at every commit.
  std::uint64_t number() const { return number_; }

 private:
  std::string url_;
  std::uint64_t number_ = 0;
  bool loading_ = false;
};

}  // namespace halvex::host
