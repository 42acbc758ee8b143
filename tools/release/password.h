// Reading a password without it ever passing through the command line (where every user of the machine
// can read it in the process list).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::release {

inline constexpr std::size_t kMaxPasswordBytes = 1024;

// A terminal (asked on /dev/tty with echo off), or one line read from an open file descriptor (a pipe from
// a secret store, standard input, or a test).
struct PasswordSource {
  std::optional<int> fd;  // empty: the terminal
};

// One line without its line end. Errors: no terminal to ask; a read failure; a line longer than
// kMaxPasswordBytes.
Result<std::string> readPassword(const PasswordSource& source, std::string_view prompt);

// A password for a new key. The terminal asks twice and refuses two different answers; a descriptor gives
// one line. An empty password is refused (a key without one is asked for explicitly).
Result<std::string> readNewPassword(const PasswordSource& source);

}  // namespace halvex::release
