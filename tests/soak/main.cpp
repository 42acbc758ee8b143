// The application as the soak run (bench/soak/run) drives it: the program's own start-up with the
// end-to-end test policy, one more service, "soak", and an update task whose clock runs
// HALVEX_SOAK_SPEEDUP times faster than real time, so that a month of its schedule passes in minutes.
// "soak|stream" sends `size` bytes (at most 1 MiB) as one message on the channel `onEvent`, ends the channel
// and answers null; byte i of the message is (size + i) modulo 256, so the page can check what arrived. The
// command is granted to the pages that may call the notification commands. Built with the tests only, never
// part of a release.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/platform_bindings.h"
#include "app/startup/startup.h"
#include "fast_clock.h"
#include "host/window_host.h"
#include "ipc/channel.h"
#include "ipc/command_args.h"
#include "tests/e2e/test_policy/test_policy.h"

namespace {

using namespace halvex;

constexpr std::uint64_t kMaxMessageBytes = std::uint64_t{1} << 20;

struct StreamArgs {
  std::uint64_t size = 0;
  std::optional<ipc::Channel> onEvent;  // required: there once decoded
  static ipc::ArgFields<StreamArgs> fields() {
    return {ipc::arg(&StreamArgs::size, "size"),
            ipc::arg(&StreamArgs::onEvent, "onEvent", ipc::channelType())};
  }
};

void stream(ipc::Request request, ipc::Responder responder) {
  auto args = ipc::decodeArgs(StreamArgs::fields(), request);
  if (!args) return responder.reject(args.error());
  const std::uint64_t size = args->size;
  if (size > kMaxMessageBytes) return responder.reject("size out of range");
  ipc::Bytes message(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(size + i);
  args->onEvent->sendBytes(std::move(message));
  args->onEvent->end();
  responder.resolve(nullptr);
}

services::ServiceRecord soakService() {
  services::ServiceRecord record;
  record.name = "soak";
  record.commands = ipc::CommandTable{{"stream", stream}};
  return record;
}

Result<policy::CapabilityPolicy> soakPolicy(std::string_view serviceHost) {
  auto testPolicy = e2e::buildTestPolicy(serviceHost);
  if (!testPolicy) return testPolicy.error();
  policy::PolicyTables tables = testPolicy->tables();
  tables.allowed.emplace("plugin:soak|stream", tables.allowed.at("plugin:notification|notify"));
  return policy::CapabilityPolicy::create(testPolicy->applicationUrl(), std::move(tables));
}

// HALVEX_SOAK_SPEEDUP as a whole number from 1 to 10^6; 0 when it is missing or out of range.
std::uint32_t speedupFromEnvironment() {
  const char* text = std::getenv("HALVEX_SOAK_SPEEDUP");
  if (text == nullptr) return 0;
  const std::string_view value(text);
  std::uint32_t speedup = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speedup);
  if (error != std::errc() || end != value.data() + value.size() || speedup > 1000000) return 0;
  return speedup;
}

}  // namespace

int main() {
  const std::uint32_t speedup = speedupFromEnvironment();
  if (speedup == 0) {
    std::fputs("halvex_soak_app: set HALVEX_SOAK_SPEEDUP to a whole number from 1 to 1000000\n", stderr);
    return 2;
  }
  const std::unique_ptr<host::Host> host = host::createHost(app::programIdentity());
  app::StartupSteps steps = app::defaultStartupSteps(app::platformBindings(*host), soakPolicy);
  steps.services = [programServices = steps.services] {
    std::vector<services::ServiceRecord> records = programServices();
    records.push_back(soakService());
    return records;
  };
  const std::shared_ptr<app::update::Clock> clock = std::make_shared<soak::FastClock>(speedup);
  steps.setupHook = [clock](const app::AppHandle& app) { return app::applicationSetup(app, clock); };
  return app::runApplication(*host, steps);
}
