// The application as the channel benchmark (bench/channel_throughput.js) runs it: the program's own
// start-up with one more service, "bench", whose command "stream" sends `size` bytes on the channel
// `onEvent`, in messages of `chunk` bytes, ends the channel and answers null. The command is granted to the
// pages that may call the notification commands. Built with the benchmarks only, never part of a release.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/platform_bindings.h"
#include "app/policy/built_in_policy.h"
#include "app/startup/startup.h"
#include "host/window_host.h"
#include "ipc/channel.h"
#include "ipc/command_args.h"

namespace {

using namespace halvex;

// Large enough for the benchmark's 10 MiB; the cap keeps a page from asking for more than it needs.
constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{64} << 20;

struct StreamArgs {
  std::uint64_t size = 0;
  std::uint64_t chunk = 0;
  std::optional<ipc::Channel> onEvent;  // required: there once decoded
  static ipc::ArgFields<StreamArgs> fields() {
    return {ipc::arg(&StreamArgs::size, "size"), ipc::arg(&StreamArgs::chunk, "chunk"),
            ipc::arg(&StreamArgs::onEvent, "onEvent", ipc::channelType())};
  }
};

void stream(ipc::Request request, ipc::Responder responder) {
  auto args = ipc::decodeArgs(StreamArgs::fields(), request);
  if (!args) return responder.reject(args.error());
  const std::uint64_t size = args->size;
  const std::uint64_t chunk = args->chunk;
  if (size > kMaxStreamBytes || chunk == 0) return responder.reject("size or chunk out of range");
  for (std::uint64_t sent = 0; sent < size; sent += chunk) {
    ipc::Bytes message(static_cast<std::size_t>(std::min(chunk, size - sent)));
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(sent + i);
    args->onEvent->sendBytes(std::move(message));
  }
  args->onEvent->end();
  responder.resolve(nullptr);
}

services::ServiceRecord benchService() {
  return {.name = "bench",
          .pageScript = std::nullopt,
          .pageModule = std::nullopt,
          .commands = ipc::CommandTable{{"stream", stream}},
          .permissions = {},
          .setup = {}};
}

Result<policy::CapabilityPolicy> benchPolicy(std::string_view serviceHost) {
  auto builtIn = policy::buildCapabilityPolicy(serviceHost);
  if (!builtIn) return builtIn.error();
  policy::PolicyTables tables = builtIn->tables();
  tables.allowed.emplace("plugin:bench|stream", tables.allowed.at("plugin:notification|notify"));
  return policy::CapabilityPolicy::create(builtIn->applicationUrl(), std::move(tables));
}

}  // namespace

int main() {
  const std::unique_ptr<host::Host> host = host::createHost(app::programIdentity());
  app::StartupSteps steps = app::defaultStartupSteps(app::platformBindings(*host), benchPolicy);
  steps.services = [programServices = steps.services] {
    std::vector<services::ServiceRecord> records = programServices();
    records.push_back(benchService());
    return records;
  };
  return app::runApplication(*host, steps);
}
