#include "services/updater/commands.h"

#include <gtest/gtest.h>

#include "services/updater/errors.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

using ipc::Json;

class UpdaterCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = testing::bundleArchive("Halvex", "2.0.0");
    testing::writeFile(dir_.path() / "app.tar.gz", archive_);
    std::string signature = keys_.sign(dir_.path() / "app.tar.gz", "timestamp:1\tversion:2.0.0");
    server_.server().Get("/latest.json", [this, signature](const httplib::Request&, httplib::Response& res) {
      if (noUpdate_) {
        res.status = 204;
        return;
      }
      Json manifest = {{"version", "2.0.0"},
                       {"notes", "New"},
                       {"url", server_.url("/app.tar.gz")},
                       {"signature", signature}};
      res.set_content(manifest.dump(), "application/json");
    });
    server_.server().Get("/app.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive_, "application/gzip");
    });
    server_.start();

    auto state = std::make_shared<UpdaterState>();
    state->settings.endpoints = {*url::parse(server_.url("/latest.json"))};
    state->settings.pubkey = keys_.pubkeyBase64();
    state->trustedCertificateFile = certificate_.certFile.string();
    state_ = state;
    table_ = commandTable(CommandEnvironment{
        .state = [this] { return state_; },
        .currentVersion = *base::parseVersion("1.4.0"),
        .executable = bundle_ / "halvex",
        .spawn = [](const std::function<void()>& task) { task(); },
    });
  }

  // Calls a command and returns its answer: the result, or the error wrapped as {"error": ...}.
  Json call(const std::string& command, Json args) {
    ipc::Request request;
    request.command = "plugin:updater|" + command;
    request.shortCommand = command;
    request.body = std::move(args);
    std::optional<ipc::Answer> answer;
    const ipc::Handler* handler = table_.find(command);
    EXPECT_NE(handler, nullptr) << command;
    if (handler == nullptr) return Json();
    (*handler)(std::move(request),
               ipc::Responder(command, [&](ipc::Answer given) { answer = std::move(given); }));
    EXPECT_TRUE(answer.has_value()) << command;
    if (!answer) return Json();
    if (answer->kind == ipc::Answer::Kind::Error) return {{"error", Json::parse(answer->json)}};
    return Json::parse(answer->json);
  }

  testing::TempDir dir_;
  std::filesystem::path bundle_ = dir_.path() / "apps" / "Halvex";
  testing::Certificate certificate_ = testing::makeLoopbackCertificate(dir_.path());
  testing::MinisignKeys keys_{dir_.path()};
  testing::LoopbackServer server_{certificate_};
  std::string archive_;
  bool noUpdate_ = false;
  std::shared_ptr<const UpdaterState> state_;
  ipc::CommandTable table_;
};

TEST_F(UpdaterCommands, check_describes_the_release_and_download_verifies_it_under_its_rid) {
  Json found = call("check", Json::object());
  ASSERT_TRUE(found.is_object()) << found;
  EXPECT_EQ(found["version"], "2.0.0");
  EXPECT_EQ(found["currentVersion"], "1.4.0");
  EXPECT_EQ(found["notes"], "New");
  EXPECT_EQ(found["target"], "linux");
  EXPECT_EQ(found["downloadUrl"], server_.url("/app.tar.gz"));
  ASSERT_TRUE(found["rid"].is_number_unsigned());

  Json rid = {{"rid", found["rid"]}};
  EXPECT_EQ(call("install", rid), (Json{{"error", kNotDownloaded}}));
  EXPECT_EQ(call("download", rid), Json());
  // No bundle was laid out at the executable's place, so there is nothing an install may replace.
  EXPECT_EQ(call("install", rid), (Json{{"error", errors::kNoBundlePath}}));
}

TEST_F(UpdaterCommands, install_replaces_the_bundle_with_the_downloaded_release_and_drops_the_archive) {
  testing::makeBundle(bundle_, "1.4.0");
  Json rid = {{"rid", call("check", Json::object())["rid"]}};
  EXPECT_EQ(call("download", rid), Json());
  EXPECT_EQ(call("install", rid), Json());
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
  EXPECT_EQ(testing::listDirectory(bundle_.parent_path()), "Halvex");
  EXPECT_EQ(call("install", rid), (Json{{"error", kNotDownloaded}}));

  std::filesystem::remove_all(bundle_);
  testing::makeBundle(bundle_, "1.4.0");
  Json again = {{"rid", call("check", Json::object())["rid"]}};
  EXPECT_EQ(call("download_and_install", again), Json());
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
}

TEST_F(UpdaterCommands, check_answers_null_without_an_update_and_errors_reach_the_page_as_text) {
  noUpdate_ = true;
  EXPECT_EQ(call("check", Json::object()), Json());

  EXPECT_EQ(call("download", {{"rid", 99}}), (Json{{"error", kUnknownRelease}}));
  Json badTimeout = call("check", {{"timeout", "soon"}});
  ASSERT_TRUE(badTimeout["error"].is_string()) << badTimeout;
  EXPECT_TRUE(
      badTimeout["error"].get<std::string>().starts_with("invalid args `timeout` for command `check`"))
      << badTimeout;

  state_ = nullptr;
  EXPECT_EQ(call("check", Json::object()), (Json{{"error", kStateUnavailable}}));
}

TEST_F(UpdaterCommands, check_takes_extra_headers_and_a_custom_target) {
  Json found = call("check", {{"headers", {{"X-Channel", "beta"}}}, {"target", "custom-key"}});
  // The dynamic manifest has no platforms, so a custom target changes only the reported target.
  ASSERT_TRUE(found.is_object()) << found;
  EXPECT_EQ(found["target"], "custom-key");
  Json bad = call("check", {{"headers", {{"Bad Name", "x"}}}});
  EXPECT_EQ(bad, (Json{{"error", "invalid HTTP header name"}}));
}

}  // namespace
}  // namespace halvex::updater
