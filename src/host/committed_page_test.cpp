/*
 * Drives a CommittedPage through the signals of page loads and checks which URL and page number it
 * then reports. The cases cover the time before any commit, addresses named during a load, address
 * changes within a shown document, and reloads. The order of calls matters in each, because
 * loadStarted makes the page ignore addresses until committed or loadEnded.
 */
#include "host/committed_page.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

constexpr const char* kApp = "https://work.example/app";

TEST(CommittedPage, has_no_page_before_the_first_commit_even_while_the_first_address_is_requested) {
  CommittedPage page;
  // No load is marked yet, so only the comparison with the still empty committed URL can turn this
  // address down.
  page.addressChanged(kApp);  // the engine names the requested address before the load starts
  page.loadStarted();
  EXPECT_EQ(page.url(), "");
  EXPECT_EQ(page.number(), 0u);
  page.committed(kApp);
  EXPECT_EQ(page.url(), kApp);
  EXPECT_EQ(page.number(), 1u);
}

TEST(CommittedPage, keeps_the_shown_page_while_a_load_reports_other_addresses) {
  // [addresses reported while a load is in progress, then whether it commits]
  struct Case {
    const char* what;
    std::vector<const char*> addresses;
    bool commits;
  };
  const Case cases[] = {
      {"redirect to another origin, committed", {"https://other.example/next"}, true},
      {"redirect to a path of the same origin, committed", {"https://work.example/else"}, true},
      {"redirect to the page's own origin from another, given up", {"https://work.example/x"}, false},
      {"two redirects, given up", {"https://a.example/", "https://work.example/app#x"}, false},
  };
  for (const Case& c : cases) {
    CommittedPage page;
    page.committed("https://start.example/page");
    // From here addressChanged returns at its loading check, whatever address it is given.
    page.loadStarted();
    for (const char* address : c.addresses) {
      page.addressChanged(address);
      EXPECT_EQ(page.url(), "https://start.example/page") << c.what;
      EXPECT_EQ(page.number(), 1u) << c.what;
    }
    if (c.commits) {
      // The last address reported is the one that commits, as at the end of a chain of redirects.
      page.committed(c.addresses.back());
      EXPECT_EQ(page.url(), c.addresses.back()) << c.what;
      EXPECT_EQ(page.number(), 2u) << c.what;
    } else {
      // Ending without a commit leaves both the URL and the number as they were; only the loading
      // mark is cleared.
      page.loadEnded();
      EXPECT_EQ(page.url(), "https://start.example/page") << c.what;
      EXPECT_EQ(page.number(), 1u) << c.what;
    }
  }
}

TEST(CommittedPage, follows_same_document_navigations_of_the_page_outside_a_load) {
  CommittedPage page;
  page.loadStarted();
  page.committed(kApp);
  // The commit has already cleared the loading mark, so this address is followed although
  // loadEnded comes later.
  page.addressChanged("https://work.example/app/settings?tab=1#top");  // pushState while still loading
  EXPECT_EQ(page.url(), "https://work.example/app/settings?tab=1#top");
  page.loadEnded();
  page.addressChanged("https://work.example/inbox");
  EXPECT_EQ(page.url(), "https://work.example/inbox");
  // Two address changes have been followed, yet the number stays 1, since it counts commits and
  // not URLs.
  EXPECT_EQ(page.number(), 1u);

  // No same-document navigation changes the scheme, host or port: such an address is another load's.
  for (const char* other : {"http://work.example/inbox", "https://work.example:8443/inbox",
                            "https://evil.example/inbox", "not a url"}) {
    // The last entry covers an address that does not parse, which is ignored like a foreign
    // origin.
    page.addressChanged(other);
    EXPECT_EQ(page.url(), "https://work.example/inbox") << other;
  }
}

TEST(CommittedPage, a_reload_is_a_new_page_at_the_same_address) {
  CommittedPage page;
  page.committed(kApp);
  page.loadEnded();
  page.loadStarted();
  page.committed(kApp);
  EXPECT_EQ(page.url(), kApp);
  // The URL is equal before and after, so the number going from 1 to 2 is the only sign of the new
  // document.
  EXPECT_EQ(page.number(), 2u);
}

}  // namespace
}  // namespace halvex::host
