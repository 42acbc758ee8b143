/*
 * Supplies tests with temporary directories, small file helpers, an HTTPS server and signing keys.
 * The certificate and the keys come from command-line tools run through the shell, and a tool that
 * fails aborts the program, so later steps can count on its output files. A certificate must be
 * made before the server that loads it, and both write into a directory the caller provides.
 */
#include "services/updater/testing/fixtures.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace halvex::updater::testing {
namespace {

// Single quotes keep spaces and dollar signs in a path from being read by the shell; the path
// itself must hold no single quote.
std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
  std::random_device random;
  for (;;) {
    path_ = base / ("halvex-updater-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    // create_directory() returns false when the name already exists, so another random number is
    // tried; other failures, such as a missing base, throw and leave the loop.
    if (std::filesystem::create_directory(path_)) break;
  }
  // The umask may have narrowed the mode at creation, so it is set explicitly.
  std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void runOrDie(const std::string& commandLine) {
  if (std::system((commandLine + " >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "fixture command failed: %s\n", commandLine.c_str());
    std::abort();
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string base64(std::string_view bytes) {
  // The length libsodium reports includes the terminating NUL: 3 bytes need 5 characters here, and
  // 4 remain after the NUL is dropped.
  std::string encoded(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  encoded.pop_back();  // the terminating NUL
  return encoded;
}

Certificate makeLoopbackCertificate(const std::filesystem::path& directory) {
  Certificate certificate{directory / "cert.pem", directory / "key.pem"};
  // With -nodes the key is written without a passphrase, so the server can load it unattended. The
  // address is also put in subjectAltName, where clients look when they verify an IP address.
  runOrDie(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
      quoted(certificate.keyFile) + " -out " + quoted(certificate.certFile));
  return certificate;
}

LoopbackServer::LoopbackServer(const Certificate& certificate)
    : server_(
          std::make_unique<httplib::SSLServer>(certificate.certFile.c_str(), certificate.keyFile.c_str())) {}

LoopbackServer::~LoopbackServer() {
  // The flag must be set before the join: a handler that stalls on purpose returns only when it
  // sees the flag, and the server's thread would otherwise wait for it.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
  // Binding before the thread starts makes the port known to url() at once. The wait below then
  // keeps callers from connecting, or the destructor from calling stop(), before the server is
  // running.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

std::string LoopbackServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

MinisignKeys::MinisignKeys(const std::filesystem::path& directory)
    : publicKey_(directory / "k.pub"), secretKey_(directory / "k.sec") {
  runOrDie("minisign -G -W -f -p " + quoted(publicKey_) + " -s " + quoted(secretKey_));
}

std::string MinisignKeys::pubkeyBase64() const {
  return base64(readFile(publicKey_));
}

std::string MinisignKeys::sign(const std::filesystem::path& file, std::string_view trustedComment,
                               bool legacy) const {
  // The suffix is appended, not swapped for the extension: "a.tar.gz" gives "a.tar.gz.minisig".
  // Signing the same file again reuses both names.
  std::filesystem::path signatureFile = file.string() + ".minisig";
  std::filesystem::path commentFile = file.string() + ".comment";
  // The comment may hold tabs and quotes: hand it over through a file rather than shell quoting.
  writeFile(commentFile, trustedComment);
  runOrDie(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + quoted(secretKey_) + " -m " +
           quoted(file) + " -x " + quoted(signatureFile) + " -t \"$(cat " + quoted(commentFile) + ")\"");
  return base64(readFile(signatureFile));
}

}  // namespace halvex::updater::testing
