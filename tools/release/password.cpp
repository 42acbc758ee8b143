/*
 * Reads a password from a given descriptor or from the controlling terminal, both through
 * readLine, so the length limit and line-end rules are the same. readNewPassword builds on
 * readPassword, adding the refusal of an empty password and, for a terminal, a second prompt.
 * Rejected input is wiped from memory before the error is returned.
 */
#include "release/password.h"

#include <fcntl.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"

namespace halvex::release {
namespace {

// Reads one byte at a time so nothing after the line is taken from a shared descriptor.
Result<std::string> readLine(int fd) {
  std::string line;
  while (true) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      sodium_memzero(line.data(), line.size());
      return base::osError("cannot read the password", errno);
    }
    // End of input ends the line too, so a pipe without a final newline works, and an empty pipe
    // gives an empty password.
    if (got == 0 || c == '\n') break;
    // Tested before the byte is added: 1024 bytes pass, and a further byte that is not a newline
    // is refused.
    if (line.size() == kMaxPasswordBytes) {
      sodium_memzero(line.data(), line.size());
      return fail("the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes");
    }
    line.push_back(c);
  }
  // Drops the carriage return of a CRLF line end, one at most.
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

void writeText(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A prompt that cannot be written is given up silently; the password is still read.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Echo stays off only while the line is typed.
Result<std::string> askTerminal(std::string_view prompt) {
  base::UniqueFd terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  const int tty = terminal.get();
  if (!terminal.valid())
    return fail("no terminal to ask for the password: pass it on a file descriptor with --password-fd");
  termios saved{};
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    // ECHONL still shows the newline when Enter is pressed, so later output starts on a fresh
    // line. TCSAFLUSH discards anything typed before the prompt.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  writeText(tty, prompt);
  auto line = readLine(tty);
  // Runs before the result is looked at, so echo returns after a failed read as well.
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  return line;
}

}  // namespace

Result<std::string> readPassword(const PasswordSource& source, std::string_view prompt) {
  if (source.fd) return readLine(*source.fd);
  return askTerminal(prompt);
}

Result<std::string> readNewPassword(const PasswordSource& source) {
  auto password = TRY(readPassword(source, "Password for the new key: "));
  if (password.empty())
    return fail("an empty password protects nothing: type one, or pass --unencrypted for a key without one");
  // A descriptor is not asked again, since a second read would take whatever line follows the
  // password.
  if (!source.fd) {
    auto again = TRY(readPassword(source, "The same password again: "));
    const bool same = again == password;
    sodium_memzero(again.data(), again.size());
    if (!same) {
      sodium_memzero(password.data(), password.size());
      return fail("the two passwords differ");
    }
  }
  return password;
}

}  // namespace halvex::release
