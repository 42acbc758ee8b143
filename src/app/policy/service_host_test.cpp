#include "app/policy/service_host.h"

#include <gtest/gtest.h>

namespace halvex::policy {
namespace {

TEST(ServiceHost, a_host_with_an_optional_port_makes_the_url_asked_for) {
  const std::pair<const char*, const char*> cases[] = {
      {"work.halvex.test", "https://work.halvex.test/app"},
      {"127.0.0.1:18443", "https://127.0.0.1:18443/app"},
      {"[::1]:8443", "https://[::1]:8443/app"},
      {"Work.Halvex.Test:443", "https://work.halvex.test/app"},
  };
  for (const auto& [host, href] : cases) {
    auto url = serviceUrl(host, "/app");
    ASSERT_TRUE(url.ok()) << host << ": " << url.error().message;
    EXPECT_EQ(url->href(), href);
  }
}

TEST(ServiceHost, a_host_that_does_not_stand_alone_is_refused) {
  // Each of these parses as some URL, but not as this host with the path asked for.
  for (const char* host : {"", "/", "work.halvex.test/x", "work.halvex.test?", "work.halvex.test#",
                           "me@work.halvex.test", "me:pw@work.halvex.test"}) {
    auto url = serviceUrl(host, "/app");
    ASSERT_FALSE(url.ok()) << host;
    EXPECT_EQ(url.error().message,
              "the service host `" + std::string(host) + "` does not make a valid https URL");
  }
  // These do not parse at all; the parser says why.
  for (const char* host : {"bad host", "work.halvex.test:99999", "exa[mple.com"}) {
    auto url = serviceUrl(host, "/downloads/latest.json");
    ASSERT_FALSE(url.ok()) << host;
    EXPECT_TRUE(url.error().message.starts_with("the service host `" + std::string(host) +
                                                "` does not make a valid https URL: "))
        << url.error().message;
  }
}

}  // namespace
}  // namespace halvex::policy
