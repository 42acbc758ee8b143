// A private D-Bus session bus for tests of the services' Linux bindings: its own dbus-daemon, with no
// service directories (so nothing on the machine is started on demand), made this process's session bus.
//
// Construct it before anything in the process touches the session bus: GLib connects once and keeps the
// connection. The daemon is stopped by its process id when the object goes.
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace halvex::services::testing {

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    char pattern[] = "/tmp/halvex-bus-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory for the bus");
    dir_ = pattern;
    std::ofstream(dir_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir="
        << dir_.string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    std::string command = "dbus-daemon --config-file=" + (dir_ / "bus.conf").string() +
                          " --fork --print-address=1 --print-pid=1";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) throw std::runtime_error("dbus-daemon could not be started");
    char line[1024];
    if (std::fgets(line, sizeof line, out) != nullptr) address_ = line;
    if (std::fgets(line, sizeof line, out) != nullptr) pid_ = std::stoi(line);
    pclose(out);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    if (address_.empty() || pid_ <= 0) throw std::runtime_error("dbus-daemon gave no address");
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::string& address() const { return address_; }

 private:
  std::filesystem::path dir_;
  std::string address_;
  int pid_ = 0;
};

}  // namespace halvex::services::testing
