// Real peers for the updater's tests and benchmarks: a loopback HTTPS server (cpp-httplib) with a
// certificate made by the openssl command at run time, and minisign key pairs and signatures made by the
// minisign command. Test-only; never linked into the application.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvex::updater::testing {

// A fresh directory under the system temp directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  // One made inside `base` instead, mode 0755.
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a command line through the shell and aborts the test program if it fails: the fixtures cannot
// work without their tools.
void runOrDie(const std::string& commandLine);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string base64(std::string_view bytes);

// A self-signed certificate for 127.0.0.1, made with `openssl req`.
struct Certificate {
  std::filesystem::path certFile;  // PEM; also the CA file a client trusts
  std::filesystem::path keyFile;
};
Certificate makeLoopbackCertificate(const std::filesystem::path& directory);

// An HTTPS server on 127.0.0.1 and a free port, serving from its own thread until destruction.
// Register handlers on server() before start().
class LoopbackServer {
 public:
  explicit LoopbackServer(const Certificate& certificate);
  ~LoopbackServer();

  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }
  std::string url(std::string_view path) const;
  // True once destruction began: handlers that stall on purpose poll it so the server can stop.
  bool stopping() const { return stopping_; }

 private:
  std::atomic<bool> stopping_{false};
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// A minisign key pair made with `minisign -G -W` (no password).
class MinisignKeys {
 public:
  explicit MinisignKeys(const std::filesystem::path& directory);

  // Base64 of the public-key file, as the `pubkey` setting holds it.
  std::string pubkeyBase64() const;
  // Signs `file` with `minisign -S` (prehashed) or `minisign -S -l` (legacy), returning the Base64 of the
  // signature file, as a manifest carries it.
  std::string sign(const std::filesystem::path& file, std::string_view trustedComment,
                   bool legacy = false) const;

 private:
  std::filesystem::path publicKey_;
  std::filesystem::path secretKey_;
};

}  // namespace halvex::updater::testing
