/*
 * Runs the helper through pkexec and turns its exit status into a Result. Both entry points check
 * the files with helperMayRun, build an argument vector, spawn, and end in waitForHelper. Only the
 * install also feeds the child's standard input, from one end of a socket pair. Each failure in a
 * call returns the same Error, chosen up front from the kind of request.
 */
#include "services/updater/install/privileged_install.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/unique_fd.h"
#include "services/updater/errors.h"
#include "services/updater/install/helper_archive_stream.h"

namespace halvex::updater {
namespace {

Error failedFor(PrivilegedRequest request) {
  return fail(std::string(request == PrivilegedRequest::PackageInstall ? errors::kDebInstallFailed
                                                                       : errors::kMoveFailed));
}

// lstat does not follow links, so a symbolic link fails the regular-file test even when its target
// is executable.
bool isExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Sends `bytes` whole, or as much as the reader takes. A helper (or a pkexec) that exits without reading
// it is no error here: its exit status tells.
void sendAll(int socketFd, std::span<const std::uint8_t> bytes) {
  const auto* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // MSG_NOSIGNAL: a reader that went away must not end this process with SIGPIPE.
    ssize_t sent = send(socketFd, data, left, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A send may take only part: with 10 bytes left and 4 taken, the next round starts 4 bytes
    // further on with 6 left.
    data += sent;
    left -= static_cast<std::size_t>(sent);
  }
}

// The archive as the helper reads it (helper_archive_stream.h): its length, then its bytes.
void sendArchive(int socketFd, std::span<const std::uint8_t> archive) {
  const auto length = encodeArchiveLength(archive.size());
  sendAll(socketFd, length);
  sendAll(socketFd, archive);
}

// The folder is checked as well as the file, because whoever can write the folder could replace
// the helper in it.
bool helperMayRun(const std::filesystem::path& helper, const std::filesystem::path& pkexec) {
  return helper.is_absolute() && isExecutableFile(helper) && onlyRootMayChange(helper) &&
         onlyRootMayChange(helper.parent_path()) && isExecutableFile(pkexec);
}

Result<void> waitForHelper(pid_t child, const Error& failure) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return failure;
  }
  // Death by a signal counts as failure too; WEXITSTATUS means something only after a normal exit.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failure;
  return {};
}

}  // namespace

Result<void> previousVersionRequestWithPkexec(const std::filesystem::path& helper, std::string_view request,
                                              const std::filesystem::path& pkexec) {
  const Error failed = failedFor(PrivilegedRequest::BundleSwap);
  if (!helperMayRun(helper, pkexec)) return failed;
  std::vector<std::string> arguments = {pkexec.string(), helper.string(), std::string(request)};
  std::vector<char*> argv;
  // argv points into the strings, so `arguments` must not change or go away before the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return failed;
  return waitForHelper(child, failed);
}

bool onlyRootMayChange(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Result<void> installWithPkexec(const PrivilegedInstall& request) {
  const Error failed = failedFor(request.request);
  if (!helperMayRun(request.helper, request.pkexec)) return failed;

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return failed;
  base::UniqueFd ours(sockets[0]);
  base::UniqueFd theirs(sockets[1]);

  std::vector<std::string> arguments = {request.pkexec.string(), request.helper.string()};
  if (request.request == PrivilegedRequest::PackageInstall) arguments.emplace_back(kPackageInstallRequest);
  arguments.push_back(request.version);
  arguments.push_back(request.signature);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both sockets are close-on-exec; the dup2 copy on standard input is not, so it alone reaches
  // the child.
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the child's end must close before sending: while it stayed open, a child that
  // exited early would not make send fail, and a full buffer would block it for good.
  theirs.reset();
  if (spawned != 0) return failed;

  sendArchive(ours.get(), request.archive);
  // Ends the stream, so a helper reading past the archive sees end of file instead of waiting.
  shutdown(ours.get(), SHUT_WR);
  ours.reset();

  return waitForHelper(child, failed);
}

}  // namespace halvex::updater
