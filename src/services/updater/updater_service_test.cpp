/*
 * Checks the updater's registration record from outside, by calling its commands through their
 * handlers and running its setup against a fake context. The fixture's spawn only queues tasks and
 * never runs them, so no network or file work happens, and a command that spawned is recognised by
 * its missing answer and the longer queue. State that setup keeps is read back from the fixture's
 * store. The order of calls is part of what is tested, since check behaves differently before and
 * after setup.
 */
#include "services/updater/updater_service.h"

#include <gtest/gtest.h>

#include "ipc/call_command_for_tests.h"
#include "services/updater/command_table.h"
#include "services/updater/feed/state.h"

namespace halvex::updater {
namespace {

using ipc::Json;

// Answers every lookup with a direct connection. The setup test needs a real object mainly for its
// identity: it checks that the same pointer arrives in the state.
class NoProxies final : public ProxyResolver {
 public:
  Result<std::vector<std::string>> lookup(const std::string&) const override {
    return std::vector<std::string>{"direct://"};
  }
};

class UpdaterService : public ::testing::Test {
 protected:
  // The section is passed on as a pointer, so it must stay alive while setup uses the context.
  // Tasks and state end up in the fixture's members, where a test can inspect them after setup
  // returns.
  services::ServiceContext context(const Json* section) {
    return services::ServiceContext{
        .spawn = [this](std::function<void()> task) { spawned_.push_back(std::move(task)); },
        .postToMainThread =
            [](const std::function<void()>&) { FAIL() << "the updater posts nothing at setup"; },
        .config = section,
        .package = {"Halvex", *base::parseVersion("1.4.0")},
        .state = store_,
    };
  }

  // The answer of `command` with no arguments; still empty while a spawned task holds the call.
  std::shared_ptr<std::optional<ipc::Answer>> call(const services::ServiceRecord& record,
                                                   const std::string& command) {
    ipc::Request request = ipc::testing::pageCall("updater", command);
    // The answer is shared with the responder's callback because a spawned task may still hold the
    // call after this function has returned.
    auto answer = std::make_shared<std::optional<ipc::Answer>>();
    const ipc::Handler* handler = record.commands.find(command);
    // A missing command is reported as a failure and then skipped rather than dereferenced; the
    // caller gets an empty answer.
    EXPECT_NE(handler, nullptr) << command;
    if (handler != nullptr) {
      (*handler)(std::move(request),
                 ipc::Responder(command, [answer](const ipc::Answer& given) { *answer = given; }));
    }
    return answer;
  }

  services::StateStore store_;
  std::vector<std::function<void()>> spawned_;
};

TEST_F(UpdaterService, SetupKeepsTheDecodedStateAndCompletesTheCommandsEnvironment) {
  const auto proxies = std::make_shared<const NoProxies>();
  const services::ServiceRecord record = serviceRecord("/etc/halvex/test.pem", proxies);
  // This call must come before setup: it shows that the commands are already bound then, and that
  // check answers at once with the unavailable state instead of spawning.
  auto before = call(record, "check");
  ASSERT_TRUE(before->has_value());
  EXPECT_EQ((*before)->json, Json(kStateUnavailable).dump());
  EXPECT_TRUE(spawned_.empty());

  const Json section = {{"endpoints", {"https://workspace.example/downloads/latest.json"}},
                        {"pubkey", "cHVia2V5"}};
  auto ctx = context(&section);
  ASSERT_TRUE(record.setup(ctx).ok());
  // Setup starts one task of its own: clearing what an interrupted install left beside the bundle.
  ASSERT_EQ(spawned_.size(), 1u);
  const auto state = store_.state<UpdaterState>();
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->settings.endpoints.size(), 1u);
  EXPECT_EQ(state->settings.pubkey, "cHVia2V5");
  EXPECT_EQ(state->trustedCertificateFile, "/etc/halvex/test.pem");
  // This compares pointers, so it proves that the resolver was handed through, not replaced by an
  // equal one.
  EXPECT_EQ(state->proxyResolver, proxies);

  // With the state in place, check hands its network work to the context's runtime.
  auto after = call(record, "check");
  // The answer stays empty because the queued task is never run. The count of two is the clean-up
  // task from setup plus the one from check.
  EXPECT_FALSE(after->has_value());
  EXPECT_EQ(spawned_.size(), 2u);
}

// Setup returns at the decoding error, before it hands anything to the store. Its clean-up task is
// spawned ahead of decoding, so an empty queue is not expected here.
TEST_F(UpdaterService, ASectionThatDoesNotDecodeFailsSetupWithTheSettingsMessageAndKeepsNothing) {
  const services::ServiceRecord record = serviceRecord("");
  const Json section = {{"endpoints", {"http://workspace.example/latest.json"}}, {"pubkey", "x"}};
  auto ctx = context(&section);
  auto done = record.setup(ctx);
  ASSERT_FALSE(done.ok());
  // Only the start of the message is fixed; the detail that follows the prefix may change without
  // breaking this test.
  EXPECT_TRUE(done.error().message.starts_with(
      "Error deserializing 'plugins.updater' within your Bridge configuration: "))
      << done.error().message;
  EXPECT_EQ(store_.state<UpdaterState>(), nullptr);
}

// Walks the table itself, so a newly added row is covered without a change here, and a row without
// a handler fails. The last check keeps restart out of the page's reach through this service.
TEST_F(UpdaterService, EveryRowOfTheTableReachesTheDispatcher) {
  const services::ServiceRecord record = serviceRecord("");
  EXPECT_FALSE(record.pageScript.has_value());
  for (const auto& row : commandRows()) {
    EXPECT_TRUE(row.command.offered()) << row.name;
    EXPECT_NE(record.commands.find(row.name), nullptr) << row.name;
  }
  EXPECT_EQ(record.commands.find("restart"), nullptr);
}

}  // namespace
}  // namespace halvex::updater
