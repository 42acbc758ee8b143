#include "services/updater/feed/proxy.h"

#include <gtest/gtest.h>

namespace halvex::updater {
namespace {

TEST(CurlProxy, each_answer_of_the_resolver_becomes_the_matching_libcurl_proxy) {
  struct Case {
    const char* answer;
    CurlProxy expected;
  };
  const Case cases[] = {
      {"direct://", {}},
      {"DIRECT://", {}},
      {"http://127.0.0.1:3128", {"http://127.0.0.1:3128", {}, {}}},
      {"http://proxy.example", {"http://proxy.example", {}, {}}},
      {"http://proxy.example:8080/", {"http://proxy.example:8080", {}, {}}},
      {"HTTPS://proxy.example:443", {"https://proxy.example:443", {}, {}}},
      {"http://[::1]:3128", {"http://[::1]:3128", {}, {}}},
      {"socks5://10.0.0.1:1080", {"socks5h://10.0.0.1:1080", {}, {}}},
      {"socks5h://10.0.0.1:1080", {"socks5h://10.0.0.1:1080", {}, {}}},
      {"socks4a://10.0.0.1:1080", {"socks4a://10.0.0.1:1080", {}, {}}},
      {"socks4://10.0.0.1:1080", {"socks4://10.0.0.1:1080", {}, {}}},
      {"socks://10.0.0.1:1080", {"socks5h://10.0.0.1:1080", {}, {}}},
      {"http://ann:s3cret@proxy.example:8080", {"http://proxy.example:8080", "ann", "s3cret"}},
      {"http://ann%40corp:p%3Aw%25d%40x@proxy.example:8080",
       {"http://proxy.example:8080", "ann@corp", "p:w%d@x"}},
      {"http://ann@proxy.example:8080", {"http://proxy.example:8080", "ann", {}}},
      {"http://ann:@proxy.example:8080", {"http://proxy.example:8080", "ann", ""}},
  };
  for (const Case& c : cases) {
    auto proxy = curlProxyFor(c.answer);
    ASSERT_TRUE(proxy.ok()) << c.answer << ": " << proxy.error().message;
    EXPECT_EQ(proxy->address, c.expected.address) << c.answer;
    EXPECT_EQ(proxy->username, c.expected.username) << c.answer;
    EXPECT_EQ(proxy->password, c.expected.password) << c.answer;
    EXPECT_EQ(proxy->direct(), c.expected.address.empty()) << c.answer;
  }
}

TEST(CurlProxy, an_answer_libcurl_cannot_use_is_refused_without_its_credentials) {
  const std::string unknown = "the system proxy settings name a proxy of a kind the updater cannot use: ";
  const std::string invalid = "the system proxy settings name a proxy that is not a valid URI";
  struct Case {
    const char* answer;
    std::string error;
  };
  const Case cases[] = {
      {"ftp://ann:s3cret@proxy.example:21", unknown + "ftp"},
      {"pac+http://wpad/wpad.dat", unknown + "pac+http"},
      {"proxy.example:3128", invalid},
      {"://proxy.example:3128", invalid},
      {"http://", invalid},
      {"http://:3128", invalid},
      {"http://proxy.example:0", invalid},
      {"http://proxy.example:65536", invalid},
      {"http://proxy.example:31a8", invalid},
      {"http://proxy.example:3128/path", invalid},
      {"http://proxy example:3128", invalid},
      {"http://ann:s3cret%zz@proxy.example:3128", invalid},
      {"http://ann:s3cret%4@proxy.example:3128", invalid},
      {"http://[::1:3128", invalid},
      {"direct://somewhere", unknown + "direct"},
  };
  for (const Case& c : cases) {
    auto proxy = curlProxyFor(c.answer);
    ASSERT_FALSE(proxy.ok()) << c.answer;
    EXPECT_EQ(proxy.error().message, c.error) << c.answer;
  }
}

TEST(CurlProxy, the_first_usable_answer_is_taken) {
  auto proxy = firstUsableProxy({"ftp://a:1", "socks5://10.0.0.1:1080", "http://10.0.0.2:3128"});
  ASSERT_TRUE(proxy.ok()) << proxy.error().message;
  EXPECT_EQ(proxy->address, "socks5h://10.0.0.1:1080");
  EXPECT_TRUE(firstUsableProxy({"direct://", "http://10.0.0.2:3128"})->direct());

  auto none = firstUsableProxy({"ftp://ann:s3cret@a:1", "gopher://b:2"});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message,
            "the system proxy settings name a proxy of a kind the updater cannot use: ftp");
  EXPECT_FALSE(firstUsableProxy({}).ok());
}

}  // namespace
}  // namespace halvex::updater
