// The GIO and D-Bus binding against a real desktop setup of its own: a private session bus, default
// applications registered through mimeapps.list in private XDG directories, and a program on PATH. Each case
// runs in a process of its own, so each gets a fresh bus and fresh GIO caches.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "services/opener/desktop_launcher.h"
#include "services/testing/private_session_bus.h"

namespace halvex::opener {
namespace {

namespace fs = std::filesystem;

// The desktop every case runs in, set up before the first GIO call of the process.
class TestDesktop {
 public:
  // The variables must be set before GLib first asks for the XDG directories, because it keeps the
  // answers for the life of the process. So a case calls desktop() before its first launch.
  TestDesktop() {
    // mkdtemp writes the unique suffix into this array, so it cannot be a pointer to a literal.
    char pattern[] = "/tmp/halvex-desktop-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* dir : {"data/applications", "config", "bin"}) fs::create_directories(root_ / dir);
    // Every program here logs its parent, its argument count and its first argument, one line per start.
    std::string logger =
        "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$PPID\" \"$#\" \"$1\" >> '" + log().string() + "'\n";
    // Both programs run the same script but are reached differently: this one by name through
    // PATH, the handler only through the Exec path of its desktop entry.
    writeProgram(root_ / "bin/halvex-test-open", logger);
    writeProgram(root_ / "handler", logger);
    std::ofstream(root_ / "data/applications/halvex-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Handler\nExec=" << (root_ / "handler").string()
        << " %u\nMimeType=x-scheme-handler/halvex-test;inode/directory;\nNoDisplay=true\n";
    // Makes the handler the default for the test scheme and for folders. The temporary stream
    // closes at the end of the statement, so the file is complete before GIO reads it.
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\n"
           "x-scheme-handler/halvex-test=halvex-test-handler.desktop\n"
           "inode/directory=halvex-test-handler.desktop\n";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // With a desktop named here, GIO would look at that desktop's own mimeapps list before the
    // plain one written above.
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("PATH", ((root_ / "bin").string() + ":" + getenv("PATH")).c_str(), 1);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TestDesktop() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root() const { return root_; }
  fs::path log() const { return root_ / "started.log"; }

  // Gives no lines until a program has started: the log does not exist yet, so the first getline
  // fails. A line reads like "4711|1|halvex-test:x".
  std::vector<std::string> starts() const {
    std::ifstream in(log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  const std::string& busAddress() const { return bus_.address(); }

 private:
  // The stream is closed before the mode changes, and it must be closed before a start: Linux
  // refuses to execute a file that is still open for writing.
  static void writeProgram(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  }

  // Declared before root_, so the bus is up before the constructor's body runs and goes down after
  // the folder is removed.
  services::testing::PrivateSessionBus bus_;
  fs::path root_;
};

// Built on the first call and shared by later ones in the same process.
TestDesktop& desktop() {
  static TestDesktop instance;
  return instance;
}

// Runs the default main context, where the binding's completions arrive, until `done` holds or a generous
// deadline passes.
template <class Done>
bool runUntil(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // running the loop.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Dispatches whatever is ready and stops when nothing is. A blocking iteration could sleep
    // past the deadline.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Some conditions depend on a log file written by another process, which wakes no source here,
    // so they are polled.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Nullopt means that no completion came before the deadline, so callers assert has_value() before
// reading the result. A completion that already ran inside `start` ends the wait at once.
std::optional<Result<void>> runCompletion(const std::function<void(Completion)>& start) {
  std::optional<Result<void>> outcome;
  start([&](Result<void> given) { outcome = std::move(given); });
  runUntil([&] { return outcome.has_value(); });
  return outcome;
}

// A file manager on the bus that records each ShowItems call.
class FakeFileManager {
 public:
  // Uses a connection of its own, so requests travel over the bus as they would to another
  // process. The object's calls are dispatched on the main context of the registering thread, so
  // onCall runs inside runUntil and `calls` needs no lock.
  explicit FakeFileManager(const std::string& address) {
    static const char kXml[] =
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startupId' direction='in'/>"
        "</method></interface></node>";
    info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    static const GDBusInterfaceVTable kVtable = {onCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1", info_->interfaces[0],
                                      &kVtable, this, nullptr, nullptr);
    // The name is requested after the object is registered, so whoever can reach the name finds
    // the object. The call is synchronous: the bus has answered before a test sends its request.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }
  ~FakeFileManager() {
    g_object_unref(connection_);
    g_dbus_node_info_unref(info_);
  }

  // One inner list per request, which tells one request with two items from two requests with one
  // each.
  std::vector<std::vector<std::string>> calls;

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    // "as" allocates an iterator that must be freed, while "&s" lends text owned by `parameters`;
    // the addresses are therefore copied into `uris`.
    GVariantIter* items = nullptr;
    const gchar* startupId = nullptr;
    g_variant_get(parameters, "(as&s)", &items, &startupId);
    std::vector<std::string> uris;
    const gchar* uri = nullptr;
    while (g_variant_iter_next(items, "&s", &uri)) uris.emplace_back(uri);
    g_variant_iter_free(items);
    static_cast<FakeFileManager*>(self)->calls.push_back(std::move(uris));
    // The empty reply is what lets the launcher's pending call finish with success.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* connection_ = nullptr;
};

// The loop in runCompletion serves both sides: it delivers the request to the fake and then the
// reply to the launcher. The "%20" must arrive unchanged.
TEST(GioLauncher, the_file_manager_receives_every_item_in_one_request) {
  FakeFileManager manager(desktop().busAddress());
  auto launcher = makeDesktopLauncher();
  auto outcome = runCompletion([&](Completion done) {
    launcher->showItems({"file:///home/u/a%20b.txt", "file:///srv/c"}, std::move(done));
  });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome) << outcome->error().message;
  EXPECT_EQ(manager.calls,
            (std::vector<std::vector<std::string>>{{"file:///home/u/a%20b.txt", "file:///srv/c"}}));
}

// Needs a bus on which nobody owns the file manager's name; the error text then names the missing
// service.
TEST(GioLauncher, without_a_file_manager_on_the_bus_showing_items_fails) {
  auto launcher = makeDesktopLauncher();
  desktop();
  auto outcome =
      runCompletion([&](Completion done) { launcher->showItems({"file:///srv/c"}, std::move(done)); });
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(*outcome);
  EXPECT_NE(outcome->error().message.find("org.freedesktop.FileManager1"), std::string::npos)
      << outcome->error().message;
}

TEST(GioLauncher, the_default_application_for_a_scheme_or_a_folder_gets_the_address) {
  auto launcher = makeDesktopLauncher();
  const std::string folder = "file://" + desktop().root().string();
  for (const std::string& uri : {std::string("halvex-test:hello?x=1 2"), folder}) {
    auto outcome = runCompletion([&](Completion done) { launcher->openDefault(uri, std::move(done)); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome) << outcome->error().message;
  }
  // A successful completion does not mean the handler has written its line yet, so the log is
  // awaited separately.
  ASSERT_TRUE(runUntil([] { return desktop().starts().size() >= 2; }));
  // Takes what follows the last '|': "4711|1|halvex-test:x" gives "halvex-test:x". This works
  // because neither address contains a '|'.
  std::vector<std::string> uris;
  for (const std::string& line : desktop().starts()) uris.push_back(line.substr(line.rfind('|') + 1));
  // GIO hands a local folder to the application as a path.
  EXPECT_EQ(uris, (std::vector<std::string>{"halvex-test:hello?x=1 2", desktop().root().string()}));
}

TEST(GioLauncher, an_address_no_application_handles_answers_the_systems_text) {
  auto launcher = makeDesktopLauncher();
  desktop();
  auto outcome =
      runCompletion([&](Completion done) { launcher->openDefault("halvex-unhandled:x", std::move(done)); });
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(*outcome);
  // The wording belongs to GIO, so only its presence is checked.
  EXPECT_FALSE(outcome->error().message.empty());
}

TEST(GioLauncher, a_named_program_from_path_gets_the_target_as_its_one_argument_without_a_shell) {
  auto launcher = makeDesktopLauncher();
  desktop();
  // A shell would split this at the space and the semicolon and run the touch command; here it
  // must arrive byte for byte.
  const std::string target = "https://x.example/a b;$(touch pwned)'\"";
  ASSERT_TRUE(launcher->startDetached("halvex-test-open", target));
  ASSERT_TRUE(runUntil([] { return !desktop().starts().empty(); }));
  std::string line = desktop().starts().front();
  std::string parent = line.substr(0, line.find('|'));
  EXPECT_EQ(line.substr(parent.size()), "|1|" + target);
  EXPECT_NE(parent, std::to_string(getpid())) << "the program is detached, not our child";
  // The program inherits this process's working directory, so an executed touch would leave its
  // file here.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(GioLauncher, a_program_that_cannot_be_started_answers_the_systems_text) {
  auto launcher = makeDesktopLauncher();
  desktop();
  // GLib reports a failed exec through the call itself, so no loop has to run.
  auto started = launcher->startDetached("halvex-no-such-program", "x");
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().message.find("No such file or directory"), std::string::npos)
      << started.error().message;
}

}  // namespace
}  // namespace halvex::opener
