// The update task and the asynchronous runtime: a download that takes hours must not hold one of the few
// workers that run the page's asynchronous command handlers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "app/startup/runtime.h"
#include "app/update/fake_clock_for_tests.h"
#include "app/update/start_task.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::app {
namespace {

using namespace std::chrono_literals;

TEST(UpdateTaskAndRuntime, EveryWorkerServesCommandHandlersWhileTheTaskDownloads) {
  updater::testing::TempDir dir;
  const auto certificate = updater::testing::makeLoopbackCertificate(dir.path());
  // The signature is read before the transfer starts; it never gets to verify anything here.
  const updater::testing::MinisignKeys keys(dir.path());
  updater::testing::writeFile(dir.path() / "signed", "signed");
  const std::string signature = keys.sign(dir.path() / "signed", "version:1.5.0");
  updater::testing::LoopbackServer server(certificate);
  std::atomic<bool> released{false};
  // A release archive that arrives as slowly as over a bad line: the first 64 KiB, then nothing until the
  // test has seen what it needs; then the connection drops.
  server.server().Get("/Halvex-1.5.0.tar.gz", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(std::size_t{200} << 20, "application/gzip",
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0)
                                 return sink.write(std::string(64 << 10, 'x').data(), 64 << 10);
                               while (!released && !server.stopping()) std::this_thread::sleep_for(10ms);
                               return false;
                             });
  });
  server.start();

  std::promise<void> downloading;
  std::promise<void> ended;
  std::atomic<std::thread::id> taskThread;
  update::UpdateOperations operations;
  operations.check = [&]() -> Result<std::optional<updater::Update>> {
    updater::Update update;
    update.version = "1.5.0";
    update.currentVersion = "1.4.0";
    update.downloadUrl = *url::parse(server.url("/Halvex-1.5.0.tar.gz"));
    update.signature = signature;
    update.state.settings.pubkey = keys.pubkeyBase64();
    update.state.trustedCertificateFile = certificate.certFile.string();
    return std::optional<updater::Update>(std::move(update));
  };
  operations.download = [&](const updater::Update& update) {
    taskThread = std::this_thread::get_id();
    bool first = true;
    return updater::download(
        update,
        [&](std::size_t, std::optional<std::uint64_t>) {
          if (std::exchange(first, false)) downloading.set_value();
        },
        [] {});
  };
  operations.log = [](std::string_view) {};
  update::startUpdateTask({.operations = std::move(operations),
                           .clock = std::make_shared<update::testing::FakeClock>(15s),
                           .bundle = std::nullopt,
                           .onEnd = [&] { ended.set_value(); }});
  ASSERT_EQ(downloading.get_future().wait_for(60s), std::future_status::ready)
      << "the download never started";

  // As many handlers as the runtime has workers, each waiting until all of them run at the same time: they
  // finish only if the download holds none of the workers.
  const unsigned workers = runtimeThreadCount();
  std::latch allRunning(workers);
  std::vector<std::promise<std::thread::id>> handlers(workers);
  for (auto& handler : handlers) {
    spawnDetached([&allRunning, &handler] {
      allRunning.arrive_and_wait();
      handler.set_value(std::this_thread::get_id());
    });
  }
  for (auto& handler : handlers) {
    auto answered = handler.get_future();
    ASSERT_EQ(answered.wait_for(60s), std::future_status::ready) << "a command handler found no free worker";
    EXPECT_NE(answered.get(), taskThread.load());
  }
  EXPECT_FALSE(released) << "the download was still running while the handlers ran";

  released = true;
  ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready);
}

}  // namespace
}  // namespace halvex::app
