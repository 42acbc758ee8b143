/*
 * Exercises Updater::make and Updater::check() from end to end against an HTTPS server on the
 * loopback interface, with expectations written for Linux on x86_64. A typical test registers its
 * routes, starts the server, builds a state from the server's URLs and then looks at the Update or
 * the error text that comes back. The temporary directory and the certificate are shared by the
 * whole suite, while the server belongs to a single test. Routes are registered before the start
 * and URLs are asked for after it. The tests fall into groups: which failures move on to the next
 * endpoint and which end the check, how the feed entry is chosen, what the request carries, and
 * which limit stops a bad server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "base/try.h"
#include "halvex/build_settings.h"
#include "services/updater/feed/updater.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/stalls.h"

namespace halvex::updater {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Nothing listens on port 1 of the loopback interface: connecting fails at once.
constexpr const char* kUnreachable = "https://127.0.0.1:1/latest.json";

// libcurl's connect error says how long the attempt took ("... port 1 after 0 ms: ..."), which differs
// between two attempts on a busy machine.
std::string withoutElapsedTime(const std::string& message) {
  // Makes texts with "after 0 ms" and "after 12 ms" both read "after N ms", so they compare equal.
  // The pattern is static, so it is compiled once.
  static const std::regex elapsed("after [0-9]+ ms");
  return std::regex_replace(message, elapsed, "after N ms");
}

// googletest builds a new fixture object for each test, so routes registered on server_ do not
// carry over to the next one. What the static members hold does, so tests must not change the
// shared directory in ways others would notice.
class UpdaterCheck : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The directory has to come first because the
  // certificate is made inside it.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    certificate_ = new testing::Certificate(testing::makeLoopbackCertificate(dir_->path()));
  }
  // The suite owns both raw pointers; they are released in the reverse order of their creation.
  static void TearDownTestSuite() {
    delete certificate_;
    delete dir_;
  }

  // The handler keeps its own copy of the body: it runs later, on a server thread, when the
  // temporary most callers pass is already gone.
  void serveJson(const std::string& path, const json& body) {
    server_.server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body.dump(), "application/json");
    });
  }
  void serveStatus(const std::string& path, int status) {
    server_.server().Get(path,
                         [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
  }

  // The version text goes into the notes and the archive address unchanged, so "v1.5.0" gives
  // ".../v1.5.0.tar.gz". Nothing serves that address: check() reports it without fetching it. The
  // second platform makes the check choose an entry.
  static json release(const std::string& version) {
    return {{"version", version},
            {"notes", "Notes of " + version},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64", {{"url", "https://h/" + version + ".tar.gz"}, {"signature", "c2ln"}}},
              {"darwin-x86_64", {{"url", "https://h/mac.tar.gz"}, {"signature", "c2ln"}}}}}};
  }

  // Gives a state that reaches the loopback server: its certificate file is named as trusted, and
  // without that the connection is refused, as the certificate test shows. Tests adjust the
  // returned copy before passing it on.
  UpdaterState stateFor(const std::vector<std::string>& endpoints) {
    UpdaterState state;
    // The parse result is dereferenced unchecked, so an endpoint passed here must be a valid URL.
    // Addresses with {{...}} variables are accepted too and are filled in by the check.
    for (const std::string& endpoint : endpoints) state.settings.endpoints.push_back(*url::parse(endpoint));
    state.settings.pubkey = "a2V5";
    state.trustedCertificateFile = certificate_->certFile.string();
    return state;
  }

  // A bundle of the test's own, never the machine's /opt/Halvex: an installed package marks that one as
  // its own, and the check then asks for the package.
  static std::filesystem::path bundleExecutable() { return dir_->path() / "Halvex" / "halvex"; }

  // Takes the state by value, so a test can pass the same state again after changing one setting.
  // The current version must be one that parseVersion accepts.
  Result<std::optional<Update>> check(UpdaterState state, std::string_view current = "1.4.0",
                                      const std::filesystem::path& executable = bundleExecutable()) {
    // A failure of make() returns from here as the result, so callers see its errors and those of
    // check() in the same way.
    auto updater = TRY(Updater::make(std::move(state), *base::parseVersion(current), executable));
    return updater.check();
  }

  static testing::TempDir* dir_;
  static testing::Certificate* certificate_;
  // Constructed with each fixture object, which is after SetUpTestSuite, so the certificate it
  // dereferences already exists.
  testing::LoopbackServer server_{*certificate_};
};

testing::TempDir* UpdaterCheck::dir_ = nullptr;
testing::Certificate* UpdaterCheck::certificate_ = nullptr;

TEST_F(UpdaterCheck, a_newer_release_is_offered_with_its_download_for_this_platform) {
  serveJson("/latest.json", release("v1.5.0"));
  server_.start();
  auto result = check(stateFor({server_.url("/latest.json")}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_TRUE(result->has_value());
  const Update& update = **result;
  // The leading "v" of the feed's version is dropped here, while rawJson below keeps "v1.5.0" as
  // it was served.
  EXPECT_EQ(update.version, "1.5.0");
  EXPECT_EQ(update.currentVersion, "1.4.0");
  EXPECT_EQ(update.downloadUrl.href(), "https://h/v1.5.0.tar.gz");
  EXPECT_EQ(update.signature, "c2ln");
  EXPECT_EQ(update.notes, "Notes of v1.5.0");
  EXPECT_EQ(update.pubDate, "2026-12-01T10:00:00Z");
  // The target is the system alone; the key that selected the entry was "linux-x86_64".
  EXPECT_EQ(update.target, "linux");
  // The bundle is the directory that holds the executable: ".../Halvex/halvex" gives ".../Halvex".
  EXPECT_EQ(update.bundlePath, dir_->path() / "Halvex");
  EXPECT_EQ(update.rawJson["version"], "v1.5.0");
}

TEST_F(UpdaterCheck, a_204_from_the_first_endpoint_ends_the_check_with_no_update) {
  // Atomic because the handler runs on a server thread while the test thread reads the count.
  std::atomic<int> secondCalls = 0;
  serveStatus("/first", 204);
  server_.server().Get("/second", [&](const httplib::Request&, httplib::Response& res) {
    ++secondCalls;
    res.set_content(release("2.0.0").dump(), "application/json");
  });
  server_.start();
  auto result = check(stateFor({server_.url("/first"), server_.url("/second")}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  // Status 204 is a successful answer without a value, not a failure, so the valid 2.0.0 release
  // of the second endpoint is never asked for.
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(UpdaterCheck, a_failing_endpoint_is_skipped_for_the_next_valid_manifest) {
  serveStatus("/error", 500);
  // The Linux entry is complete and only the Windows one lacks its signature, yet the whole
  // manifest counts as invalid. If only the running platform's entry were examined, 3.0.0 would be
  // offered instead of 1.5.0.
  serveJson("/bad-entry", json::parse(R"({"version": "3.0.0", "platforms": {
      "linux-x86_64": {"url": "https://h/a", "signature": "s"}, "windows-x86_64": {"url": "https://h/b"}}})"));
  serveJson("/latest.json", release("1.5.0"));
  server_.start();
  // Three ways for the first endpoint to fail: an error status, a refused connection, and JSON
  // that is no valid manifest.
  const std::vector<std::vector<std::string>> chains = {
      {server_.url("/error"), server_.url("/latest.json")},
      {kUnreachable, server_.url("/latest.json")},
      {server_.url("/bad-entry"), server_.url("/latest.json")},
  };
  for (const auto& chain : chains) {
    auto result = check(stateFor(chain));
    ASSERT_TRUE(result.ok()) << chain[0] << ": " << result.error().message;
    ASSERT_TRUE(result->has_value()) << chain[0];
    EXPECT_EQ((*result)->version, "1.5.0") << chain[0];
  }
}

TEST_F(UpdaterCheck, the_last_error_survives_later_non_success_statuses) {
  serveStatus("/missing", 404);
  serveJson("/bad-entry", json::parse(R"({"version": "3.0.0", "platforms": {"x": {"url": "https://h/b"}}})"));
  server_.start();

  // With one endpoint the connection error comes back as it is; its text is the reference for the
  // next case.
  auto unreachable = check(stateFor({kUnreachable}));
  ASSERT_FALSE(unreachable.ok());
  EXPECT_NE(unreachable.error().message.find("127.0.0.1"), std::string::npos) << unreachable.error().message;

  auto thenMissing = check(stateFor({kUnreachable, server_.url("/missing")}));
  ASSERT_FALSE(thenMissing.ok());
  // A 404 moves on without replacing the error remembered from the endpoint before it. Two
  // separate attempts are compared, hence the removal of the elapsed time.
  EXPECT_EQ(withoutElapsedTime(thenMissing.error().message), withoutElapsedTime(unreachable.error().message));

  auto badThenMissing = check(stateFor({server_.url("/bad-entry"), server_.url("/missing")}));
  ASSERT_FALSE(badThenMissing.ok());
  // An invalid manifest leaves an error behind just as a failed connection does, and the later 404
  // does not hide it.
  EXPECT_EQ(badThenMissing.error().message, "missing field `signature`");

  auto allMissing = check(stateFor({server_.url("/missing"), server_.url("/missing")}));
  ASSERT_FALSE(allMissing.ok());
  // Statuses alone leave no error to report, so this general text is used.
  EXPECT_EQ(allMissing.error().message, "Could not fetch a valid release JSON from the remote");
}

// Unlike JSON with a missing field, which is skipped, a body that does not parse stops the check,
// even though the second endpoint has a valid release.
TEST_F(UpdaterCheck, a_body_that_is_not_json_ends_the_whole_check) {
  server_.server().Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>oops</html>", "text/html");
  });
  serveJson("/latest.json", release("1.5.0"));
  server_.start();
  auto result = check(stateFor({server_.url("/garbage"), server_.url("/latest.json")}));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message.starts_with("error decoding response body: ")) << result.error().message;
  // The parser already stops at the "<", the first character of the body.
  EXPECT_TRUE(result.error().message.ends_with(" at line 1 column 1")) << result.error().message;
}

TEST_F(UpdaterCheck, a_response_whose_body_breaks_off_ends_the_whole_check) {
  const std::string manifest = release("1.5.0").dump();
  // The number in the path says how many body bytes to send before breaking off: "/cut/0" sends
  // none.
  server_.server().Get(R"(/cut/(\d+))", [&manifest](const httplib::Request& req, httplib::Response& res) {
    std::size_t sent = std::stoul(req.matches[1]);
    // Announces the full manifest size, so the client can tell that the shorter body is
    // incomplete.
    res.set_content_provider(manifest.size(), "application/json",
                             [&manifest, sent](size_t offset, size_t, httplib::DataSink& sink) {
                               // The first call has offset 0 and writes the bytes up to the cut;
                               // the next has offset equal to sent and stops. For "/cut/0" the
                               // first call stops already.
                               if (offset >= sent) return false;  // closes the connection
                               return sink.write(manifest.data() + offset, sent - offset);
                             });
  });
  std::atomic<int> secondCalls = 0;
  server_.server().Get("/second", [&](const httplib::Request&, httplib::Response& res) {
    ++secondCalls;
    res.set_content(manifest, "application/json");
  });
  server_.start();
  // Cut before the first body byte and in the middle of the body: the headers arrived either way.
  for (std::size_t sent : {std::size_t{0}, manifest.size() / 2}) {
    auto result = check(stateFor({server_.url("/cut/" + std::to_string(sent)), server_.url("/second")}));
    ASSERT_FALSE(result.ok()) << sent;
    EXPECT_NE(result.error().message.find("transfer closed"), std::string::npos)
        << sent << ": " << result.error().message;
  }
  // Neither cut led to the second endpoint: once the headers of a success have arrived, a broken
  // body is final. A refused connection, in contrast, moves on.
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(UpdaterCheck, the_request_carries_the_headers_and_the_url_variables) {
  httplib::Request seen;
  // Matches every path, so a wrongly filled-in address shows up in the comparison below instead of
  // as a 404.
  server_.server().Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    // Written on a server thread, but read only after check() has returned with the response.
    seen = req;
    res.status = 204;
  });
  server_.start();
  auto result =
      check(stateFor({server_.url("/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}")}),
            "1.4.0+build7");
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The "+" of the version is percent-encoded as "%2B". The kind is "app" because no package
  // marked this bundle.
  EXPECT_EQ(seen.target, "/linux/x86_64/1.4.0%2Bbuild7?kind=app");
  EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
  EXPECT_EQ(seen.get_header_value("User-Agent"), "halvex-updater/" + std::string(settings::kVersion));
}

TEST_F(UpdaterCheck, extra_headers_are_sent_and_an_accept_header_of_their_own_is_kept) {
  httplib::Request seen;
  server_.server().Get("/latest.json", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req;
    res.status = 204;
  });
  server_.start();
  UpdaterState state = stateFor({server_.url("/latest.json")});
  // The name is in capitals on purpose: header names ignore case, so this one must replace the
  // default Accept instead of joining it. The count of 1 below proves that.
  state.headers = {{"ACCEPT", "application/vnd.halvex+json"}, {"X-Channel", "beta"}};
  ASSERT_TRUE(check(state).ok());
  EXPECT_EQ(seen.get_header_value("Accept"), "application/vnd.halvex+json");
  EXPECT_EQ(seen.get_header_value_count("Accept"), 1u);
  EXPECT_EQ(seen.get_header_value("X-Channel"), "beta");

  // A space is not allowed in a header name.
  state.headers = {{"Bad Name", "x"}};
  EXPECT_EQ(check(state).error().message, "invalid HTTP header name");
  // A line break would end this header and begin another, so the value is refused as a whole.
  state.headers = {{"X-Channel", "a\r\nInjected: 1"}};
  EXPECT_EQ(check(state).error().message, "failed to parse header value");
}

TEST_F(UpdaterCheck, the_version_rule_decides_and_allow_downgrades_offers_older_releases) {
  serveJson("/older.json", release("1.3.0"));
  serveJson("/same.json", release("1.4.0"));
  server_.start();
  auto older = check(stateFor({server_.url("/older.json")}));
  ASSERT_TRUE(older.ok()) << older.error().message;
  EXPECT_FALSE(older->has_value());

  // The same feed as before: only the setting differs, so it alone turns 1.3.0 into an offer.
  UpdaterState downgrades = stateFor({server_.url("/older.json")});
  downgrades.settings.allowDowngrades = true;
  auto offered = check(downgrades);
  ASSERT_TRUE(offered.ok()) << offered.error().message;
  ASSERT_TRUE(offered->has_value());
  EXPECT_EQ((*offered)->version, "1.3.0");

  // Even with downgrades allowed, an equal version is not offered; otherwise the running release
  // would be offered to itself.
  downgrades.settings.endpoints = {*url::parse(server_.url("/same.json"))};
  auto same = check(downgrades);
  ASSERT_TRUE(same.ok()) << same.error().message;
  EXPECT_FALSE(same->has_value());
}

// A newer release without a usable entry is an error and not "no update". The message lists the
// keys in the order they are tried: the one with the install kind first, then the plain one.
TEST_F(UpdaterCheck, a_release_without_an_entry_for_this_platform_fails_with_the_fallback_keys) {
  serveJson("/latest.json", json::parse(R"({"version": "2.0.0", "platforms": {
      "darwin-x86_64": {"url": "https://h/a", "signature": "s"}}})"));
  server_.start();
  auto result = check(stateFor({server_.url("/latest.json")}));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(
      result.error().message,
      "None of the fallback platforms `[\"linux-x86_64-app\", \"linux-x86_64\"]` were found in the response "
      "`platforms` object");
}

// A bundle the Debian package installed asks for its kind and takes the "-deb" entry, else the plain one.
TEST_F(UpdaterCheck, a_package_s_bundle_asks_for_and_selects_the_deb_entry) {
  // A directory of its own, because the marker file written below would turn the suite's shared
  // bundle into a package's for the other tests.
  testing::TempDir dir;
  const std::filesystem::path bundle = dir.path() / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  // The marker holds the path of the bundle it lies in. With it, the check asks for "deb" instead
  // of "app".
  testing::writeFile(bundle / ".halvex-package", bundle.string() + "\n");
  // Holds a plain, a "-deb" and an "-app" entry for Linux, each with its own address, so the
  // address in the result tells which one was taken.
  json both = release("1.5.0");
  both["platforms"]["linux-x86_64-deb"] = {{"url", "https://h/halvex_1.5.0_amd64.deb"},
                                           {"signature", "ZGVi"}};
  both["platforms"]["linux-x86_64-app"] = {{"url", "https://h/app.tar.gz"}, {"signature", "YXBw"}};
  json plainOnly = release("1.5.0");
  // Offers only the archive kind, which a package's bundle must not pick up.
  json otherOnly = json::parse(R"({"version": "2.0.0", "platforms": {
      "linux-x86_64-app": {"url": "https://h/a", "signature": "s"}}})");
  std::string kindAsked;
  server_.server().Get("/both.json", [&](const httplib::Request& req, httplib::Response& res) {
    kindAsked = req.get_param_value("kind");
    res.set_content(both.dump(), "application/json");
  });
  serveJson("/plain.json", plainOnly);
  serveJson("/other.json", otherOnly);
  server_.start();

  auto chosen = check(stateFor({server_.url("/both.json?kind={{bundle_type}}")}), "1.4.0", bundle / "halvex");
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  ASSERT_TRUE(chosen->has_value());
  EXPECT_EQ(kindAsked, "deb");
  EXPECT_EQ((*chosen)->installKind, "deb");
  EXPECT_EQ((*chosen)->downloadUrl.href(), "https://h/halvex_1.5.0_amd64.deb");
  EXPECT_EQ((*chosen)->signature, "ZGVi");

  auto fallback = check(stateFor({server_.url("/plain.json")}), "1.4.0", bundle / "halvex");
  ASSERT_TRUE(fallback.ok()) << fallback.error().message;
  ASSERT_TRUE(fallback->has_value());
  // With no "-deb" entry in the feed, the plain "linux-x86_64" one is used.
  EXPECT_EQ((*fallback)->downloadUrl.href(), "https://h/1.5.0.tar.gz");

  auto none = check(stateFor({server_.url("/other.json")}), "1.4.0", bundle / "halvex");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(
      none.error().message,
      "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` were found in the response "
      "`platforms` object");

  // The same feed, to a bundle no package made: the archive.
  auto bundled = check(stateFor({server_.url("/both.json?kind={{bundle_type}}")}));
  ASSERT_TRUE(bundled.ok()) << bundled.error().message;
  EXPECT_EQ(kindAsked, "app");
  EXPECT_EQ((*bundled)->installKind, "app");
  EXPECT_EQ((*bundled)->downloadUrl.href(), "https://h/app.tar.gz");
}

TEST_F(UpdaterCheck, the_certificate_must_be_trusted_unless_the_dangerous_setting_says_otherwise) {
  serveJson("/latest.json", release("1.5.0"));
  server_.start();
  UpdaterState state = stateFor({server_.url("/latest.json")});
  // Takes back what stateFor set, so nothing vouches for the loopback certificate any more.
  state.trustedCertificateFile.clear();
  auto refused = check(state);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("certificate"), std::string::npos) << refused.error().message;

  // The certificate file is still unset, so this setting alone makes the connection succeed.
  state.settings.dangerousAcceptInvalidCerts = true;
  auto accepted = check(state);
  ASSERT_TRUE(accepted.ok()) << accepted.error().message;
  EXPECT_TRUE(accepted->has_value());
}

TEST_F(UpdaterCheck, a_hostile_feed_cannot_hang_the_check_or_exhaust_memory) {
  server_.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    // A chunked response announces no length, so the limit can only take effect by counting bytes
    // as they arrive. The provider never finishes by itself; the client has to break off.
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      static const std::string filler(std::size_t{64} * 1024, ' ');
      return sink.write(filler.data(), filler.size());
    });
  });
  server_.server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    // 2 << 20 is 2097152 bytes, twice the limit of 1048576, and this response does announce its
    // length.
    res.set_content(std::string(2 << 20, ' '), "application/json");
  });
  server_.server().Get("/deep", [](const httplib::Request&, httplib::Response& res) {
    // One million bytes of well-formed JSON nested 500000 deep: the depth is what gets it refused,
    // not its syntax.
    res.set_content(std::string(500000, '[') + std::string(500000, ']'), "application/json");
  });
  server_.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    // Stalls for at most 500 times 10 ms, about 5 seconds, and ends sooner when the server is
    // stopping, so that shutting down need not wait for the handler.
    for (int i = 0; i < 500 && !server_.stopping(); ++i) std::this_thread::sleep_for(10ms);
    res.status = 204;
  });
  server_.start();

  for (const char* path : {"/endless", "/huge"}) {
    auto result = check(stateFor({server_.url(path)}));
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().message, "the update manifest is larger than 1048576 bytes") << path;
  }
  UpdaterState deep = stateFor({server_.url("/deep")});
  // Raised to twice the size of the document or more, so the size limit cannot answer before the
  // parser does.
  deep.limits.maxManifestBytes = 2 << 20;
  auto deepResult = check(deep);
  ASSERT_FALSE(deepResult.ok());
  EXPECT_EQ(deepResult.error().message, "error decoding response body: recursion limit exceeded");

  UpdaterState slow = stateFor({server_.url("/slow")});
  // Far below the 5 seconds of the stall, so the timeout is what ends the request.
  slow.limits.manifestTimeout = 300ms;
  // The server stalls for seconds and then ends the response itself, which fails otherwise: only the
  // timeout gives "timed out".
  auto slowResult = check(slow);
  ASSERT_FALSE(slowResult.ok());
  EXPECT_NE(slowResult.error().message.find("timed out"), std::string::npos) << slowResult.error().message;
}

// Each stall ends at the time-out meant for it, shortened here: connecting (the TLS handshake included) for
// a server that never answers, the low-speed limit for one that stops or drips; and a feed announced larger
// than the manifest bound fails on its headers, not at the low-speed limit.
TEST_F(UpdaterCheck, a_stalled_or_vast_feed_ends_at_its_time_out_or_headers) {
  testing::SilentListener silent;
  testing::serveStalls(server_);
  server_.start();
  const std::pair<std::string, std::string> cases[] = {
      {silent.url("/latest.json"), "SSL connection timeout"},
      {server_.url("/headers-then-stall"),
       "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds"},
      {server_.url("/one-byte-a-second"),
       "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds"},
      {server_.url("/vast"), "the update manifest is larger than 1048576 bytes"},
  };
  for (const auto& [url, error] : cases) {
    // Both limits are shortened for every case, so the error text shows which of them ended the
    // request.
    UpdaterState state = stateFor({url});
    state.limits.connectTimeout = 300ms;
    // This value appears in the expected text as "the last 1 seconds"; the two must change
    // together.
    state.limits.lowSpeedTime = 1s;
    auto result = check(state);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_TRUE(result.error().message.starts_with(error)) << url << ": " << result.error().message;
  }
}

TEST_F(UpdaterCheck, making_an_updater_needs_endpoints_and_an_executable_path) {
  // An empty list is refused when the updater is made, before there is anything to check.
  auto noEndpoints = Updater::make(stateFor({}), *base::parseVersion("1.4.0"), bundleExecutable());
  ASSERT_FALSE(noEndpoints.ok());
  EXPECT_EQ(noEndpoints.error().message, "Updater does not have any endpoints set.");

  // A bare file name has no directory part to serve as the bundle. The endpoint is a valid URL
  // that nothing answers, and the error is still about the path, so make() does not contact it.
  auto noPath = Updater::make(stateFor({kUnreachable}), *base::parseVersion("1.4.0"), "halvex");
  ASSERT_FALSE(noPath.ok());
  EXPECT_EQ(noPath.error().message, "Failed to determine updater package extract path.");
}

}  // namespace
}  // namespace halvex::updater
