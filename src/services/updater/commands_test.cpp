/*
 * Drives the updater's four page commands through the real command table, against a loopback
 * server that hands out a signed release 2.0.0. The fixture signs the archive, starts the server
 * and binds the table to an updater state pointing at it, so a call goes through argument
 * decoding, handler and network before its JSON answer is compared. Rids link the steps: check
 * yields a release rid, download turns that into a bytes rid, and install needs both. The bundle
 * directory starts out missing, and a test that expects an install to succeed lays out version
 * 1.4.0 there first.
 */
#include "services/updater/commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/call_command_for_tests.h"
#include "services/updater/command_table.h"
#include "services/updater/errors.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

using ipc::Json;

class UpdaterCommands : public ::testing::Test {
 protected:
  // The order matters: the archive must be on disk before it can be signed, its signature must
  // exist before the manifest handler captures it, and the server is started before its URL goes
  // into the endpoints.
  void SetUp() override {
    archive_ = testing::bundleArchive("Halvex", "2.0.0");
    testing::writeFile(dir_.path() / "app.tar.gz", archive_);
    std::string signature = keys_.sign(dir_.path() / "app.tar.gz", "timestamp:1\tversion:2.0.0");
    server_.server().Get("/latest.json",
                         [this, signature](const httplib::Request& req, httplib::Response& res) {
                           // Noted before the 204 branch, so a check that finds no update is
                           // recorded too.
                           noteChannel("check", req);
                           if (noUpdate_) {
                             res.status = 204;
                             return;
                           }
                           // Carries neither a date nor a platform list: the date is therefore
                           // reported as null, and this one URL and signature serve whatever
                           // target is asked for.
                           Json manifest = {{"version", "2.0.0"},
                                            {"notes", "New"},
                                            {"url", server_.url("/app.tar.gz")},
                                            {"signature", signature}};
                           res.set_content(manifest.dump(), "application/json");
                         });
    server_.server().Get("/app.tar.gz", [this](const httplib::Request& req, httplib::Response& res) {
      noteChannel("download", req);
      res.set_content(archive_, "application/gzip");
    });
    server_.start();

    auto state = std::make_shared<UpdaterState>();
    state->settings.endpoints = {*url::parse(server_.url("/latest.json"))};
    state->settings.pubkey = keys_.pubkeyBase64();
    state->trustedCertificateFile = certificate_.certFile.string();
    state_ = state;
    auto commands = std::make_shared<CommandState>();
    commands->environment = CommandEnvironment{
        .state = [this] { return state_; },
        .currentVersion = *base::parseVersion("1.4.0"),
        .executable = bundle_ / "halvex",
        .spawn = [](const std::function<void()>& task) { task(); },
    };
    table_ = services::bindCommands(commandRows(), std::move(commands));
  }

  // Calls a command and returns its answer: the result, or the error wrapped as {"error": ...}.
  Json call(const std::string& command, Json args) {
    return ipc::testing::callNow(table_, ipc::testing::pageCall("updater", command, std::move(args)));
  }

  // Records the X-Channel and X-Mirror headers each request carried, as "{what}:{channel}/{mirror}".
  void noteChannel(const std::string& what, const httplib::Request& req) {
    // The server's handlers run on its own threads while the test reads the list from another, so
    // both sides take the lock.
    std::lock_guard lock(channelsMutex_);
    // A header the request lacks reads as empty text: a check with only X-Channel set to beta is
    // noted as "check:beta/".
    channels_.push_back(what + ":" + req.get_header_value("X-Channel") + "/" +
                        req.get_header_value("X-Mirror"));
  }
  std::vector<std::string> channels() {
    std::lock_guard lock(channelsMutex_);
    return channels_;
  }

  std::mutex channelsMutex_;
  std::vector<std::string> channels_;
  // Members initialise in declaration order: dir_ has to precede bundle_, certificate_ and keys_,
  // which are built from its path, and certificate_ has to precede server_.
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

TEST_F(UpdaterCommands, check_describes_the_release_and_download_answers_the_rid_of_its_verified_bytes) {
  Json found = call("check", Json::object());
  ASSERT_TRUE(found.is_object()) << found;
  EXPECT_EQ(found["version"], "2.0.0");
  EXPECT_EQ(found["currentVersion"], "1.4.0");
  EXPECT_EQ(found["body"], "New");
  EXPECT_EQ(found["date"], Json());
  EXPECT_EQ(found["rawJson"]["version"], "2.0.0");
  EXPECT_EQ(found["target"], "linux");
  EXPECT_EQ(found["downloadUrl"], server_.url("/app.tar.gz"));
  ASSERT_TRUE(found["rid"].is_number_unsigned());

  Json bytesRid = call("download", {{"rid", found["rid"]}});
  ASSERT_TRUE(bytesRid.is_number_unsigned()) << bytesRid;
  // No bundle was laid out at the executable's place, so there is nothing an install may replace.
  const Json both = {{"updateRid", found["rid"]}, {"bytesRid", bytesRid}};
  EXPECT_EQ(call("install", both), (Json{{"error", errors::kNoBundlePath}}));
}

// The page forgets its bytes after an install that failed as after one that worked; so does the service.
TEST_F(UpdaterCommands, a_failed_install_drops_the_bytes_and_the_archive_so_a_retry_downloads_again) {
  Json rid = call("check", Json::object())["rid"];
  // Downloading one release twice gives two bytes rids that share the single archive kept with the
  // release, which is what the steps below tell apart.
  const Json first = {{"updateRid", rid}, {"bytesRid", call("download", {{"rid", rid}})}};
  const Json second = {{"updateRid", rid}, {"bytesRid", call("download", {{"rid", rid}})}};
  EXPECT_EQ(call("install", first), (Json{{"error", errors::kNoBundlePath}}));
  EXPECT_EQ(call("install", first), (Json{{"error", kUnknownBytes}}));
  // Another rid of the same release finds its archive gone.
  EXPECT_EQ(call("install", second), (Json{{"error", kNotDownloaded}}));
  // So does a failed download and install.
  const Json third = {{"updateRid", rid}, {"bytesRid", call("download", {{"rid", rid}})}};
  EXPECT_EQ(call("download_and_install", {{"rid", rid}}), (Json{{"error", errors::kNoBundlePath}}));
  EXPECT_EQ(call("install", third), (Json{{"error", kNotDownloaded}}));

  // Once a bundle is there, a new download installs.
  testing::makeBundle(bundle_, "1.4.0");
  const Json retry = {{"updateRid", rid}, {"bytesRid", call("download", {{"rid", rid}})}};
  EXPECT_EQ(call("install", retry), Json());
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
}

TEST_F(UpdaterCommands, install_replaces_the_bundle_with_the_downloaded_release_and_drops_the_bytes) {
  testing::makeBundle(bundle_, "1.4.0");
  Json rid = call("check", Json::object())["rid"];
  Json bytes = call("download", {{"rid", rid}});
  Json both = {{"updateRid", rid}, {"bytesRid", bytes}};
  EXPECT_EQ(call("install", both), Json());
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
  // No watched restart follows the page's install: the replaced version waits, unlocked, for the first
  // start that proves itself to remove it.
  EXPECT_EQ(testing::listDirectoryShowingKept(bundle_.parent_path()), "<kept>, Halvex");
  // The bytes rid is looked up before the archive, so a repeated install reports unknown bytes,
  // not a release that has not been downloaded.
  EXPECT_EQ(call("install", both), (Json{{"error", kUnknownBytes}}));

  // Puts 1.4.0 back, otherwise the 2.0.0 left by the first install would satisfy the last check
  // even if download_and_install did nothing.
  std::filesystem::remove_all(bundle_);
  testing::makeBundle(bundle_, "1.4.0");
  Json again = {{"rid", call("check", Json::object())["rid"]}};
  EXPECT_EQ(call("download_and_install", again), Json());
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
}

// Bytes are installed only under the release they were downloaded and verified for.
TEST_F(UpdaterCommands, install_refuses_bytes_it_does_not_know_or_that_belong_to_another_release) {
  testing::makeBundle(bundle_, "1.4.0");
  // Both checks read the same manifest, yet each gets its own rid: what ties bytes to a release is
  // the rid, not the version or the content.
  Json first = call("check", Json::object())["rid"];
  Json second = call("check", Json::object())["rid"];
  EXPECT_EQ(call("install", {{"updateRid", first}, {"bytesRid", 77}}), (Json{{"error", kUnknownBytes}}));
  Json bytes = call("download", {{"rid", first}});
  EXPECT_EQ(call("install", {{"updateRid", second}, {"bytesRid", bytes}}),
            (Json{{"error", kBytesOfAnotherRelease}}));
  // These bytes belong to the first release, so both errors would fit; the unknown release is the
  // one reported.
  EXPECT_EQ(call("install", {{"updateRid", 99}, {"bytesRid", bytes}}), (Json{{"error", kUnknownRelease}}));
  // Fails while the arguments are decoded, before the handler runs: install calls its key
  // updateRid where download calls it rid.
  Json missing = call("install", {{"rid", first}});
  EXPECT_EQ(missing, (Json{{"error", "command install missing required key updateRid"}}));
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 1.4.0");
}

TEST_F(UpdaterCommands, check_answers_null_without_an_update_and_errors_reach_the_page_as_text) {
  noUpdate_ = true;
  EXPECT_EQ(call("check", Json::object()), Json());

  EXPECT_EQ(call("download", {{"rid", 99}}), (Json{{"error", kUnknownRelease}}));
  Json badTimeout = call("check", {{"timeout", "soon"}});
  ASSERT_TRUE(badTimeout["error"].is_string()) << badTimeout;
  // Compares only the start, which names the key and the command; what follows is the reason the
  // value was refused.
  EXPECT_TRUE(
      badTimeout["error"].get<std::string>().starts_with("invalid args `timeout` for command `check`"))
      << badTimeout;

  // Comes last, since from here on every command of this test would find no state.
  state_ = nullptr;
  EXPECT_EQ(call("check", Json::object()), (Json{{"error", kStateUnavailable}}));
}

TEST_F(UpdaterCommands, check_and_download_take_headers_as_name_value_pairs_and_a_custom_target) {
  const Json pairs = Json::array({Json::array({"x-channel", "beta"})});
  Json found = call("check", {{"headers", pairs}, {"target", "custom-key"}});
  // The dynamic manifest has no platforms, so a custom target changes only the reported target.
  ASSERT_TRUE(found.is_object()) << found;
  EXPECT_EQ(found["target"], "custom-key");
  // A download sends the check's headers, and its own only for itself.
  Json rid = found["rid"];
  ASSERT_TRUE(call("download", {{"rid", rid}, {"headers", Json::array({Json::array({"x-mirror", "near"})})}})
                  .is_number_unsigned());
  // Repeats the download without headers of its own: had the first one stored x-mirror with the
  // release, this request would carry "near" as well.
  ASSERT_TRUE(call("download", {{"rid", rid}}).is_number_unsigned());
  EXPECT_EQ(channels(), (std::vector<std::string>{"check:beta/", "download:beta/near", "download:beta/"}));

  // The shape is right, so decoding passes; the space makes it no valid HTTP token, and the error
  // arrives without the "invalid args" prefix.
  const Json badName = Json::array({Json::array({"Bad Name", "x"})});
  EXPECT_EQ(call("check", {{"headers", badName}}), (Json{{"error", "invalid HTTP header name"}}));
  EXPECT_EQ(call("download", {{"rid", rid}, {"headers", badName}}),
            (Json{{"error", "invalid HTTP header name"}}));
  // Three wrong shapes, refused while decoding: an object in place of the list, a pair with no
  // value, and a value that is a number.
  for (const Json& headers :
       {Json::object({{"x-channel", "beta"}}), Json::array({Json::array({"x-channel"})}),
        Json::array({Json::array({"x-channel", 5})})}) {
    Json refused = call("check", {{"headers", headers}});
    ASSERT_TRUE(refused["error"].is_string()) << headers;
    EXPECT_TRUE(
        refused["error"].get<std::string>().starts_with("invalid args `headers` for command `check`: "))
        << refused;
  }
}

}  // namespace
}  // namespace halvex::updater
