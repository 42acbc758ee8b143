/*
 * Runs the update download against a loopback HTTPS server and checks what comes back: the archive
 * bytes, the error text and the recorded progress calls. The fixture makes one certificate, one
 * key pair and one signed archive for the whole suite, while each test gets its own server. A
 * fixture test registers its routes, starts the server, and then builds an Update whose URL,
 * signature, public key and certificate belong together. From there it changes one thing, such as
 * a limit, a setting, the signature or the URL, so that a failure can be traced to it. The last
 * test needs no server and checks the parsing of a length header alone.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "halvex/build_settings.h"
#include "services/updater/feed/updater.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/stalls.h"

namespace halvex::updater {
namespace {

using namespace std::chrono_literals;

// A plain-http server on the loopback interface, the insecure end of a redirect.
class PlainServer {
 public:
  // stop() makes listen_after_bind() return, which lets the join end. The join has to happen here:
  // destroying a std::thread that is still joinable terminates the process. If start() was not
  // called, there is no thread to join.
  ~PlainServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& server() { return server_; }
  // Binding happens before the thread exists, so port_ is set once and read without a race. The
  // wait makes sure that a later stop() meets a server that is already running; otherwise the
  // destructor could wait for a loop that was never told to end.
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  // Gives a usable address only after start(), as the port is 0 until then. The path has to begin
  // with a slash, because it directly follows the port number.
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// While alive, no new thread of this process can start: the default stack size of new threads is larger
// than the address space, so creating one fails as it does when the system is out of threads or memory.
// Threads that already run (the loopback servers' workers) are not affected.
class ThreadsCannotStart {
 public:
  // The current defaults are saved before they are replaced, so the destructor can put them back.
  // The setting belongs to the whole process and takes effect when a thread is created without
  // attributes of its own.
  ThreadsCannotStart() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // 2^60 bytes is 8192 times the 2^47 bytes that a 64-bit x86 process can usually address, so
    // the stack cannot be mapped.
    pthread_attr_setstacksize(&huge, std::size_t{1} << 60);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  // The defaults are restored first, since that call still reads saved_; only then may it be
  // destroyed.
  ~ThreadsCannotStart() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }

 private:
  pthread_attr_t saved_;
};

// googletest builds a new fixture object for each test, so server_ and its routes start empty
// every time. The static members are shared by the suite and have to stay unchanged: a test that
// wants other bytes copies the archive first.
class UpdaterDownload : public ::testing::Test {
 protected:
  // The order matters: the certificate and the keys are made inside the directory, and the archive
  // has to be on disk before sign() is given its path.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    certificate_ = new testing::Certificate(testing::makeLoopbackCertificate(dir_->path()));
    keys_ = new testing::MinisignKeys(dir_->path());
    archive_ = new std::string();
    // Fills 3,145,728 bytes with the top byte of a 32-bit product that wraps around: index 0 gives
    // 0x00, 1 gives 0x9E, 2 gives 0x3C. The content is the same in every run, yet neighbouring
    // bytes differ, so a lost or misplaced piece shows up in a comparison.
    for (int i = 0; i < 3 * 1024 * 1024; ++i) archive_->push_back(static_cast<char>((i * 2654435761u) >> 24));
    testing::writeFile(dir_->path() / "app.tar.gz", *archive_);
    // The signed text carries version 2.0.0, which is also the default of updateFor(). An update
    // announced under another version is therefore refused even when its bytes are intact.
    signature_ =
        new std::string(keys_->sign(dir_->path() / "app.tar.gz", "timestamp:1700000000\tversion:2.0.0"));
  }
  // Deletes in the reverse order of creation, so the directory outlives the objects that were made
  // in it.
  static void TearDownTestSuite() {
    delete signature_;
    delete archive_;
    delete keys_;
    delete certificate_;
    delete dir_;
  }

  // Builds an update that would succeed if the path serves the archive. Call it after
  // server_.start(), because the URL contains the server's port. Tests that need another host or
  // scheme pass "/" and then replace downloadUrl.
  Update updateFor(const std::string& path, const std::string& version = "2.0.0") {
    Update update;
    update.version = version;
    update.currentVersion = "1.4.0";
    // The parse result is dereferenced without a check, so the path has to form a valid URL.
    update.downloadUrl = *url::parse(server_.url(path));
    update.signature = *signature_;
    update.target = "linux";
    update.state.settings.pubkey = keys_->pubkeyBase64();
    update.state.trustedCertificateFile = certificate_->certFile.string();
    return update;
  }

  // Counts add up for as long as one object is passed on, so a test that checks them uses a new
  // object per download or resets it. `total` keeps the value of the latest chunk only.
  struct Progress {
    std::size_t chunks = 0;
    std::size_t bytes = 0;
    std::optional<std::uint64_t> total;
    int finishes = 0;
    bool finishedBeforeChunk = false;
  };
  // Runs the real download with callbacks that record into `progress`. The updater:: prefix is
  // needed: inside the class the plain name finds this member, which takes other arguments.
  Result<std::vector<std::uint8_t>> download(const Update& update, Progress& progress) {
    return updater::download(
        update,
        [&](std::size_t length, std::optional<std::uint64_t> total) {
          // The counters alone cannot show order, so a chunk that comes after a finish is noted at
          // the moment it arrives.
          if (progress.finishes > 0) progress.finishedBeforeChunk = true;
          ++progress.chunks;
          progress.bytes += length;
          progress.total = total;
        },
        [&] { ++progress.finishes; });
  }

  static testing::TempDir* dir_;
  static testing::Certificate* certificate_;
  static testing::MinisignKeys* keys_;
  static std::string* archive_;
  static std::string* signature_;
  // Not static, unlike the certificate it is built from: SetUpTestSuite() has run by the time the
  // first fixture object is constructed.
  testing::LoopbackServer server_{*certificate_};
};

testing::TempDir* UpdaterDownload::dir_ = nullptr;
testing::Certificate* UpdaterDownload::certificate_ = nullptr;
testing::MinisignKeys* UpdaterDownload::keys_ = nullptr;
std::string* UpdaterDownload::archive_ = nullptr;
std::string* UpdaterDownload::signature_ = nullptr;

TEST_F(UpdaterDownload, a_signed_archive_arrives_in_chunks_and_is_returned_after_verification) {
  httplib::Request seen;
  server_.server().Get("/app.tar.gz", [&](const httplib::Request& req, httplib::Response& res) {
    // Copied, because the request object belongs to the server and is gone once it has been
    // handled.
    seen = req;
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();
  Progress progress;
  auto bytes = download(updateFor("/app.tar.gz"), progress);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *archive_);
  // The body is six times the 512 KiB buffer that httpGet sets, so it cannot come as a single
  // piece.
  EXPECT_GT(progress.chunks, 1u);
  EXPECT_EQ(progress.bytes, archive_->size());
  EXPECT_EQ(progress.total, archive_->size());
  EXPECT_EQ(progress.finishes, 1);
  EXPECT_FALSE(progress.finishedBeforeChunk);
  EXPECT_EQ(seen.get_header_value("Accept"), "application/octet-stream");
  EXPECT_EQ(seen.get_header_value("User-Agent"), "halvex-updater/" + std::string(settings::kVersion));
}

TEST_F(UpdaterDownload, a_body_without_a_length_reports_no_total) {
  server_.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/gzip", [](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes sent so far. Pieces of 256 KiB divide the archive into
      // exactly 12 calls, the last one starting at 2,883,584.
      size_t length = std::min<size_t>(size_t{256} * 1024, archive_->size() - offset);
      sink.write(archive_->data() + offset, length);
      // Without done() the chunked body would have no end, and the provider would be called again
      // with nothing left to send.
      if (offset + length == archive_->size()) sink.done();
      return true;
    });
  });
  server_.start();
  Progress progress;
  auto bytes = download(updateFor("/chunked"), progress);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(bytes->size(), archive_->size());
  EXPECT_FALSE(progress.total.has_value());
}

// The archive bound is inclusive: an archive of exactly the bound arrives whole, one byte over it is refused,
// whether the length is announced (refused on the headers) or not (refused as the body grows past it).
TEST_F(UpdaterDownload, an_archive_of_exactly_the_bound_arrives_and_one_byte_more_is_refused) {
  server_.server().Get("/announced", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  });
  server_.server().Get("/unannounced", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/gzip", [](size_t offset, httplib::DataSink& sink) {
      size_t length = std::min<size_t>(size_t{256} * 1024, archive_->size() - offset);
      sink.write(archive_->data() + offset, length);
      if (offset + length == archive_->size()) sink.done();
      return true;
    });
  });
  server_.start();
  const std::size_t size = archive_->size();
  // With 3,145,728 bytes to send, the bounds are 3,145,729, 3,145,728 and 3,145,727; only the last
  // one is too small.
  const std::pair<std::size_t, bool> bounds[] = {{size + 1, true}, {size, true}, {size - 1, false}};
  for (const char* path : {"/announced", "/unannounced"}) {
    for (const auto& [bound, arrives] : bounds) {
      SCOPED_TRACE(std::string(path) + ", bound " + std::to_string(bound));
      Update update = updateFor(path);
      update.state.limits.maxArchiveBytes = bound;
      Progress progress;
      auto bytes = download(update, progress);
      ASSERT_EQ(bytes.ok(), arrives) << (bytes ? "" : bytes.error().message);
      if (arrives) {
        // Compared inside EXPECT_TRUE, so that a mismatch does not print two strings of three
        // megabytes.
        EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == *archive_);
        EXPECT_EQ(progress.finishes, 1);
      } else {
        EXPECT_EQ(bytes.error().message,
                  "the update archive is larger than " + std::to_string(bound) + " bytes");
        // Chunks are not checked here: without an announced length, part of the body may be
        // reported before the bound is passed. The finish callback must stay silent on both
        // routes.
        EXPECT_EQ(progress.finishes, 0);
      }
    }
  }
}

TEST_F(UpdaterDownload, a_status_other_than_success_fails_with_the_backquoted_message_and_no_bytes) {
  struct Case {
    int status;
    const char* error;
  };
  const Case cases[] = {
      {404, "`Download request failed with status: 404 Not Found`"},
      {500, "`Download request failed with status: 500 Internal Server Error`"},
      {599, "`Download request failed with status: 599 <unknown status code>`"},
  };
  for (const Case& c : cases) {
    // Each handler refers to its entry in `cases`. That holds because the downloads below are
    // synchronous and run while the array is alive.
    server_.server().Get("/status/" + std::to_string(c.status),
                         [&c](const httplib::Request&, httplib::Response& res) {
                           res.status = c.status;
                           res.set_content("error page", "text/html");
                         });
  }
  server_.start();
  for (const Case& c : cases) {
    Progress progress;
    auto bytes = download(updateFor("/status/" + std::to_string(c.status)), progress);
    ASSERT_FALSE(bytes.ok()) << c.status;
    EXPECT_EQ(bytes.error().message, c.error);
    // The server does send a body with the error status, but its bytes must not be counted as
    // archive progress.
    EXPECT_EQ(progress.chunks, 0u);
    EXPECT_EQ(progress.finishes, 0);
  }
}

TEST_F(UpdaterDownload, an_archive_that_does_not_match_its_release_is_refused) {
  server_.server().Get("/tampered", [](const httplib::Request&, httplib::Response& res) {
    std::string tampered = *archive_;
    // Flips a single bit and keeps the length, so no size check can notice it and the signature
    // has to.
    tampered[12345] ^= 0x40;
    res.set_content(tampered, "application/gzip");
  });
  server_.server().Get("/app.tar.gz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();
  Progress progress;
  auto tampered = download(updateFor("/tampered"), progress);
  ASSERT_FALSE(tampered.ok());
  EXPECT_EQ(tampered.error().message, "The signature verification failed");

  // Here the bytes and the signature do match each other. The refusal comes from the version
  // alone: 2.0.0 was signed, 2.0.1 is announced.
  auto otherVersion = download(updateFor("/app.tar.gz", "2.0.1"), progress);
  ASSERT_FALSE(otherVersion.ok());
  EXPECT_TRUE(otherVersion.error().message.starts_with(
      "The update was signed for version 2.0.0 but the update endpoint announced version 2.0.1."))
      << otherVersion.error().message;
}

TEST_F(UpdaterDownload, a_signature_that_cannot_verify_fails_before_any_byte_is_fetched) {
  int requests = 0;
  server_.server().Get("/app.tar.gz", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();
  Update update = updateFor("/app.tar.gz");
  // The asterisk is character 42 in ASCII and stands at index 3, which gives the numbers in the
  // expected message.
  update.signature = "not*base64";
  Progress progress;
  auto bytes = download(update, progress);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message, "Invalid symbol 42, offset 3.");
  EXPECT_EQ(requests, 0);
}

TEST_F(UpdaterDownload, an_endless_or_stalled_body_ends_with_an_error) {
  server_.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    // done() is never called, so only the client can end this response. With a bound of 4,194,304
    // bytes, 16 pieces of 256 KiB fit exactly and the 17th goes over.
    res.set_chunked_content_provider("application/gzip", [](size_t, httplib::DataSink& sink) {
      static const std::string filler(size_t{256} * 1024, 'x');
      return sink.write(filler.data(), filler.size());
    });
  });
  server_.server().Get("/announced-huge", [](const httplib::Request&, httplib::Response& res) {
    // Announces 2^40 bytes, far above the bound set below, so the length in the headers is already
    // enough to refuse it.
    res.set_content_provider(size_t{1} << 40, "application/gzip",
                             [](size_t, size_t, httplib::DataSink& sink) {
                               static const std::string filler(size_t{256} * 1024, 'x');
                               return sink.write(filler.data(), filler.size());
                             });
  });
  server_.server().Get("/stalled", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/gzip", [this](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) return sink.write("x", 1);
      // The first byte has been sent, so the stall falls in the middle of the body. It lasts up to
      // 500 times 10 ms, about 5 seconds against a time-out of 300 ms, and ends early when the
      // server is stopping so that teardown is not held up.
      for (int i = 0; i < 500 && !server_.stopping(); ++i) std::this_thread::sleep_for(10ms);
      return false;
    });
  });
  server_.start();
  Progress progress;
  for (const char* path : {"/endless", "/announced-huge"}) {
    Update update = updateFor(path);
    update.state.limits.maxArchiveBytes = 4 << 20;
    auto bytes = download(update, progress);
    ASSERT_FALSE(bytes.ok()) << path;
    EXPECT_EQ(bytes.error().message, "the update archive is larger than 4194304 bytes") << path;
  }
  Update stalled = updateFor("/stalled");
  stalled.state.limits.downloadTimeout = 300ms;
  // The server stalls for seconds and then ends the response itself, which fails otherwise: only the
  // timeout gives "timed out".
  auto bytes = download(stalled, progress);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().message.find("timed out"), std::string::npos) << bytes.error().message;
}

// As for the feed: each stall ends at its shortened time-out, and an archive announced larger than the
// archive bound fails on its headers, before a byte of it is waited for.
TEST_F(UpdaterDownload, a_stalled_or_vast_archive_ends_at_its_time_out_or_headers) {
  testing::SilentListener silent;
  testing::serveStalls(server_);
  server_.start();
  // The figure in the last text is the default archive bound, as this test does not set
  // maxArchiveBytes; changing that default changes the text. The "1 seconds" comes from the
  // lowSpeedTime set in the loop.
  const std::pair<std::string, std::string> cases[] = {
      {silent.url("/app.tar.gz"), "SSL connection timeout"},
      {server_.url("/headers-then-stall"),
       "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds"},
      {server_.url("/one-byte-a-second"),
       "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds"},
      {server_.url("/vast"), "the update archive is larger than 1073741824 bytes"},
  };
  for (const auto& [url, error] : cases) {
    Update update = updateFor("/");
    update.downloadUrl = *url::parse(url);
    update.state.limits.connectTimeout = 300ms;
    update.state.limits.lowSpeedTime = 1s;
    Progress progress;
    auto bytes = download(update, progress);
    ASSERT_FALSE(bytes.ok()) << url;
    EXPECT_TRUE(bytes.error().message.starts_with(error)) << url << ": " << bytes.error().message;
    EXPECT_EQ(progress.finishes, 0) << url;
  }
}

TEST_F(UpdaterDownload, the_download_uses_https_alone_unless_insecure_transport_is_allowed) {
  auto serveArchive = [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  };
  PlainServer plain;
  // Atomic because the plain server's thread increments it while the test's thread resets and
  // reads it.
  std::atomic<int> plainRequests = 0;
  plain.server().Get("/app.tar.gz", [&](const httplib::Request& req, httplib::Response& res) {
    ++plainRequests;
    serveArchive(req, res);
  });
  plain.start();
  // Names the archive that the suite wrote to disk. The file exists, so the protocol is the only
  // reason left for refusing it.
  const std::string fileUrl = "file://" + (dir_->path() / "app.tar.gz").string();
  server_.server().Get("/app.tar.gz", serveArchive);
  server_.server().Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server_.url("/app.tar.gz"));
  });
  server_.server().Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.url("/app.tar.gz"), 301);
  });
  server_.server().Get(
      "/to-file", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(fileUrl, 307); });
  // Each request redirects to the next lower number until 0 serves the archive. /hops/10 thus
  // takes 10 redirects and arrives, while /hops/11 would need an eleventh.
  server_.server().Get(R"(/hops/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    int left = std::stoi(req.matches[1]);
    if (left == 0) return res.set_content(*archive_, "application/gzip");
    res.set_redirect(server_.url("/hops/" + std::to_string(left - 1)));
  });
  server_.start();

  struct Case {
    std::string url;
    bool insecureAllowed;
    const char* error;  // a part of the error text; null: the archive arrives
    // Requests the plain server must have seen. Zero in a refused case proves that the download
    // stopped before anything was sent over http, not merely that the answer was thrown away.
    int plainRequests;
  };
  // Both servers have to be running by now, as the URLs are put together here with their ports.
  // The file cases allow insecure transport on purpose: the setting admits http but still no other
  // scheme.
  const Case cases[] = {
      {server_.url("/app.tar.gz"), false, nullptr, 0},
      {server_.url("/to-https"), false, nullptr, 0},
      {server_.url("/to-http"), false, "Protocol \"http\"", 0},
      {server_.url("/to-http"), true, nullptr, 1},
      {plain.url("/app.tar.gz"), false, "Protocol \"http\"", 0},
      {plain.url("/app.tar.gz"), true, nullptr, 1},
      {fileUrl, true, "Protocol \"file\"", 0},
      {server_.url("/to-file"), true, "Protocol \"file\"", 0},
      {server_.url("/hops/10"), false, nullptr, 0},
      {server_.url("/hops/11"), false, "Maximum (10) redirects followed", 0},
  };
  for (const Case& c : cases) {
    plainRequests = 0;
    Update update = updateFor("/");
    update.downloadUrl = *url::parse(c.url);
    update.state.settings.dangerousInsecureTransportProtocol = c.insecureAllowed;
    Progress progress;
    auto bytes = download(update, progress);
    const std::string label = c.url + (c.insecureAllowed ? " (insecure allowed)" : "");
    if (c.error == nullptr) {
      ASSERT_TRUE(bytes.ok()) << label << ": " << bytes.error().message;
      EXPECT_EQ(bytes->size(), archive_->size()) << label;
    } else {
      ASSERT_FALSE(bytes.ok()) << label;
      EXPECT_NE(bytes.error().message.find(c.error), std::string::npos)
          << label << ": " << bytes.error().message;
      EXPECT_EQ(progress.chunks, 0u) << label;
    }
    EXPECT_EQ(plainRequests, c.plainRequests) << label;
  }
}

TEST_F(UpdaterDownload, certificate_and_host_name_are_checked_unless_the_dangerous_settings_say_otherwise) {
  server_.server().Get("/app.tar.gz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();
  // The rows show that the two settings are independent. Accepting any host name does not make an
  // unknown certificate acceptable, and a trusted certificate still fails for a host it does not
  // name until the host name setting is on.
  struct Case {
    const char* host;
    bool trusted;
    bool acceptInvalidCerts;
    bool acceptInvalidHostnames;
    const char* error;  // a part of the error text; null: the archive arrives
  };
  // The certificate names 127.0.0.1 only, so "localhost" does not match it.
  const Case cases[] = {
      {"127.0.0.1", false, false, false, "certificate"}, {"127.0.0.1", false, true, false, nullptr},
      {"127.0.0.1", false, false, true, "certificate"},  {"localhost", true, false, false, "'localhost'"},
      {"localhost", true, false, true, nullptr},
  };
  for (const Case& c : cases) {
    Update update = updateFor("/");
    // Not taken from server_.url(), because the host written in the URL is the name that is
    // compared with the certificate.
    update.downloadUrl =
        *url::parse("https://" + std::string(c.host) + ":" + std::to_string(server_.port()) + "/app.tar.gz");
    // Without this file the client has no reason to trust the certificate made for the test.
    if (!c.trusted) update.state.trustedCertificateFile.clear();
    update.state.settings.dangerousAcceptInvalidCerts = c.acceptInvalidCerts;
    update.state.settings.dangerousAcceptInvalidHostnames = c.acceptInvalidHostnames;
    Progress progress;
    auto bytes = download(update, progress);
    const std::string label = std::string(c.host) + (c.trusted ? " trusted" : " untrusted") +
                              (c.acceptInvalidCerts ? " +certs" : "") +
                              (c.acceptInvalidHostnames ? " +hosts" : "");
    if (c.error == nullptr) {
      ASSERT_TRUE(bytes.ok()) << label << ": " << bytes.error().message;
      EXPECT_EQ(bytes->size(), archive_->size()) << label;
    } else {
      ASSERT_FALSE(bytes.ok()) << label;
      EXPECT_NE(bytes.error().message.find(c.error), std::string::npos)
          << label << ": " << bytes.error().message;
    }
  }
}

TEST_F(UpdaterDownload, a_body_shorter_than_its_content_length_fails_and_finishes_nothing) {
  server_.server().Get(R"(/short/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    std::size_t sent = std::stoul(req.matches[1]);
    // Announces the full archive but stops after `sent` bytes. For 1000, the first call writes
    // them all, and the next one, at offset 1000, returns false. For 0, the first call already
    // returns false, so only headers go out.
    res.set_content_provider(archive_->size(), "application/gzip",
                             [sent](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= sent) return false;  // closes the connection
                               return sink.write(archive_->data() + offset, sent - offset);
                             });
  });
  server_.start();
  // Nothing, a small part, and everything but the last byte: being short by one must fail just
  // like being short by all.
  for (std::size_t sent : {std::size_t{0}, std::size_t{1000}, archive_->size() - 1}) {
    Progress progress;
    auto bytes = download(updateFor("/short/" + std::to_string(sent)), progress);
    ASSERT_FALSE(bytes.ok()) << sent;
    EXPECT_NE(bytes.error().message.find("transfer closed"), std::string::npos)
        << sent << ": " << bytes.error().message;
    // The bytes that did arrive were reported as progress, although the download failed in the
    // end.
    EXPECT_EQ(progress.bytes, sent);
    EXPECT_EQ(progress.finishes, 0) << sent;
  }
}

TEST_F(UpdaterDownload, an_exception_inside_the_transfer_becomes_its_error) {
  server_.server().Get("/app.tar.gz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();

  // Starts as an error with a text of its own, so a call that left it unassigned cannot pass for
  // the expected failure.
  Result<std::vector<std::uint8_t>> thrown = fail("not run");
  // Calls the updater directly, as the fixture's helper has no way to pass in a callback that
  // throws. onBodyChunk shows how such an exception is handled: it is caught before it reaches
  // libcurl's frames, and its what() becomes the error text.
  EXPECT_NO_THROW(thrown = updater::download(
                      updateFor("/app.tar.gz"),
                      [](std::size_t, std::optional<std::uint64_t>) {
                        throw std::runtime_error("the progress display is gone");
                      },
                      nullptr));
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error().message, "the progress display is gone");
}

TEST_F(UpdaterDownload, a_length_no_memory_can_hold_fails_the_download_as_out_of_memory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process here instead of throwing std::bad_alloc";
#endif
  // Within a raised archive limit, reserving the announced length throws.
  server_.server().Get("/vast", [](const httplib::Request&, httplib::Response& res) {
    // 2^60 bytes is still below the largest size a byte vector may have, 2^63 - 1. Reserving it
    // therefore fails as std::bad_alloc and not as std::length_error, which would carry a
    // different text.
    res.set_content_provider(std::size_t{1} << 60, "application/gzip",
                             [](size_t, size_t, httplib::DataSink& sink) { return sink.write("x", 1); });
  });
  server_.start();

  Update vast = updateFor("/vast");
  // The bound of 2^62 lies above the announced 2^60, so the size check lets the response through
  // to the reservation.
  vast.state.limits.maxArchiveBytes = std::size_t{1} << 62;
  Progress progress;
  Result<std::vector<std::uint8_t>> outOfMemory = fail("not run");
  EXPECT_NO_THROW(outOfMemory = download(vast, progress));
  ASSERT_FALSE(outOfMemory.ok());
  EXPECT_EQ(outOfMemory.error().message, "not enough memory for the response");
  EXPECT_EQ(progress.chunks, 0u);
}

TEST_F(UpdaterDownload, a_large_archive_is_hashed_inline_when_no_thread_can_start) {
  server_.server().Get("/app.tar.gz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(*archive_, "application/gzip");
  });
  server_.start();
  // The server starts its workers when it begins listening; a first download shows they are up.
  Progress progress;
  ASSERT_TRUE(download(updateFor("/app.tar.gz"), progress).ok());
  // Clears what the first download recorded, so that the total checked at the end can only come
  // from the second.
  progress = {};
  // Declared outside the block, so the result can be examined after threads are able to start
  // again.
  Result<std::vector<std::uint8_t>> bytes = fail("not run");
  {
    ThreadsCannotStart noThreads;
    // Confirms that the block on new threads works; without this check the test could pass with
    // hashing on a thread as usual. If a thread did start, join() would end it properly and the
    // assertion would fail, whereas destroying it unjoined would terminate the process.
    ASSERT_THROW(std::thread([] {}).join(), std::system_error);
    EXPECT_NO_THROW(bytes = download(updateFor("/app.tar.gz"), progress));
  }
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *archive_);
  EXPECT_EQ(progress.total, archive_->size());
}

TEST(ContentLength, only_a_plain_unsigned_decimal_gives_a_total) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> total;
  };
  // The largest 64-bit value is accepted, and one more gives no total instead of wrapping round to
  // 0. One leading plus sign is allowed, but it needs digits after it. Blanks are not skipped, not
  // even a trailing tab, and a valid number followed by other bytes is rejected as a whole.
  const Case cases[] = {
      {"1234", 1234},
      {"+1234", 1234},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"12 34", std::nullopt},
      {"12\t", std::nullopt},
      {"0x10", std::nullopt},
      {"12\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseContentLength(c.value), c.total) << c.value;
}

}  // namespace
}  // namespace halvex::updater
