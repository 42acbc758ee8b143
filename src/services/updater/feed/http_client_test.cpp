#include "services/updater/feed/http_client.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "services/updater/testing/connect_proxy.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

// Answers from a table by URL ("direct://" for any other), and remembers what it was asked.
class TableResolver final : public ProxyResolver {
 public:
  explicit TableResolver(std::map<std::string, std::vector<std::string>> answers)
      : answers_(std::move(answers)) {}

  Result<std::vector<std::string>> lookup(const std::string& url) const override {
    std::lock_guard lock(mutex_);
    asked_.push_back(url);
    if (failure_) return fail(*failure_);
    auto found = answers_.find(url);
    if (found == answers_.end()) return std::vector<std::string>{"direct://"};
    return found->second;
  }
  void failWith(std::string message) { failure_ = std::move(message); }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::map<std::string, std::vector<std::string>> answers_;
  std::optional<std::string> failure_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

class BodySink final : public ResponseSink {
 public:
  bool onHead(const ResponseHead& head) override {
    status = head.status;
    return true;
  }
  Result<void> onBody(std::span<const std::uint8_t> chunk) override {
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return {};
  }
  long status = 0;
  std::string body;
};

class HttpClientProxy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    certificate_ = new testing::Certificate(testing::makeLoopbackCertificate(dir_->path()));
  }
  static void TearDownTestSuite() {
    delete certificate_;
    delete dir_;
  }

  void SetUp() override {
    server_.server().Get("/feed", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("the feed", "text/plain");
    });
    server_.server().Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server_.url("/feed"));
    });
    server_.start();
  }

  HttpOptions optionsWith(std::shared_ptr<const ProxyResolver> resolver) const {
    HttpOptions options;
    options.userAgent = "halvex-updater/test";
    options.extraCaFile = certificate_->certFile.string();
    options.connectTimeout = std::chrono::seconds(5);
    options.totalTimeout = std::chrono::seconds(20);
    options.proxyResolver = std::move(resolver);
    return options;
  }

  // The port nothing listens on once this returns.
  static int closedPort() {
    testing::ConnectProxy gone;
    return gone.port();
  }

  static testing::TempDir* dir_;
  static testing::Certificate* certificate_;
  testing::LoopbackServer server_{*certificate_};
};

testing::TempDir* HttpClientProxy::dir_ = nullptr;
testing::Certificate* HttpClientProxy::certificate_ = nullptr;

TEST_F(HttpClientProxy, every_url_of_a_redirect_chain_goes_where_the_resolver_says) {
  testing::ConnectProxy proxy;
  auto resolver = std::make_shared<TableResolver>(std::map<std::string, std::vector<std::string>>{
      {server_.url("/moved"), {"http://" + proxy.address()}},
      {server_.url("/feed"), {"direct://"}},
  });
  BodySink sink;
  auto fetched = httpGet(server_.url("/moved"), optionsWith(resolver), sink);
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(sink.status, 200);
  EXPECT_EQ(sink.body, "the feed");
  EXPECT_EQ(resolver->asked(), (std::vector<std::string>{server_.url("/moved"), server_.url("/feed")}));
  // Only the first request was tunnelled; the redirect target went direct.
  EXPECT_EQ(proxy.targets(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(server_.port())}));
}

TEST_F(HttpClientProxy, the_credentials_of_the_answer_reach_the_proxy_percent_decoded) {
  testing::ConnectProxy proxy("Basic " + testing::base64("ann@corp:p:w%d"));
  const std::string target = "127.0.0.1:" + std::to_string(server_.port());
  struct Case {
    std::string answer;
    bool tunnelled;
  };
  const Case cases[] = {
      {"http://ann%40corp:p%3Aw%25d@" + proxy.address(), true},
      {"http://ann%40corp:wrong@" + proxy.address(), false},
  };
  for (const Case& c : cases) {
    auto resolver = std::make_shared<TableResolver>(
        std::map<std::string, std::vector<std::string>>{{server_.url("/feed"), {c.answer}}});
    BodySink sink;
    auto fetched = httpGet(server_.url("/feed"), optionsWith(resolver), sink);
    EXPECT_EQ(fetched.ok(), c.tunnelled) << c.answer;
    if (fetched.ok()) {
      EXPECT_EQ(sink.body, "the feed");
    } else {
      EXPECT_TRUE(fetched.error().message.starts_with(
          "could not reach the update server through the proxy http://" + proxy.address() + ": "))
          << fetched.error().message;
      EXPECT_EQ(fetched.error().message.find("ann"), std::string::npos) << fetched.error().message;
      EXPECT_EQ(fetched.error().message.find("wrong"), std::string::npos) << fetched.error().message;
    }
  }
  EXPECT_EQ(proxy.targets(), (std::vector<std::string>{target, target}));
}

TEST_F(HttpClientProxy, a_failure_at_the_proxy_names_the_proxy_and_not_its_credentials) {
  testing::ConnectProxy needsAuthorization("Basic c2VjcmV0");
  const std::string prefix = "could not reach the update server through the proxy ";
  struct Case {
    std::string answer;
    std::string named;
  };
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort());
  const Case cases[] = {
      {"http://ann:s3cret@" + closed, "http://" + closed},
      {"socks5://ann:s3cret@" + closed, "socks5h://" + closed},
      {"http://ann:s3cret@" + needsAuthorization.address(), "http://" + needsAuthorization.address()},
      {"http://ann:s3cret@proxy.invalid:3128", "http://proxy.invalid:3128"},
  };
  for (const Case& c : cases) {
    auto resolver = std::make_shared<TableResolver>(
        std::map<std::string, std::vector<std::string>>{{server_.url("/feed"), {c.answer}}});
    BodySink sink;
    auto fetched = httpGet(server_.url("/feed"), optionsWith(resolver), sink);
    ASSERT_FALSE(fetched.ok()) << c.answer;
    const std::string& message = fetched.error().message;
    EXPECT_TRUE(message.starts_with(prefix + c.named + ": ")) << c.answer << ": " << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(message.find("ann"), std::string::npos) << message;
    EXPECT_EQ(sink.status, 0) << c.answer;
  }
}

TEST_F(HttpClientProxy, the_updaters_own_proxy_settings_win_over_the_resolver) {
  testing::ConnectProxy configured;
  // The resolver would send every request to a proxy that is not there.
  auto resolver = std::make_shared<TableResolver>(std::map<std::string, std::vector<std::string>>{
      {server_.url("/feed"), {"http://127.0.0.1:" + std::to_string(closedPort())}}});

  HttpOptions viaConfigured = optionsWith(resolver);
  viaConfigured.proxy = "http://" + configured.address();
  BodySink first;
  auto fetched = httpGet(server_.url("/feed"), viaConfigured, first);
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(configured.targets().size(), 1u);

  HttpOptions direct = optionsWith(resolver);
  direct.noProxy = true;
  BodySink second;
  fetched = httpGet(server_.url("/feed"), direct, second);
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(second.body, "the feed");

  EXPECT_TRUE(resolver->asked().empty());
  EXPECT_EQ(configured.targets().size(), 1u);
}

TEST_F(HttpClientProxy, an_answer_that_cannot_be_used_fails_the_request_before_it_is_sent) {
  testing::ConnectProxy proxy;
  struct Case {
    std::vector<std::string> answers;
    std::optional<std::string> lookupFailure;
    std::string error;
  };
  const Case cases[] = {
      {{"ftp://ann:s3cret@" + proxy.address()},
       {},
       "the system proxy settings name a proxy of a kind the updater cannot use: ftp"},
      {{"http://" + proxy.address() + "/pac"},
       {},
       "the system proxy settings name a proxy that is not a valid URI"},
      {{},
       "Proxy settings service unreachable",
       "the system proxy settings could not be read: Proxy settings service unreachable"},
  };
  for (const Case& c : cases) {
    auto resolver = std::make_shared<TableResolver>(
        std::map<std::string, std::vector<std::string>>{{server_.url("/feed"), c.answers}});
    if (c.lookupFailure) resolver->failWith(*c.lookupFailure);
    BodySink sink;
    auto fetched = httpGet(server_.url("/feed"), optionsWith(resolver), sink);
    ASSERT_FALSE(fetched.ok()) << c.error;
    EXPECT_EQ(fetched.error().message, c.error);
  }
  EXPECT_TRUE(proxy.targets().empty());
}

}  // namespace
}  // namespace halvex::updater
