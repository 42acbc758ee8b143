// The arguments of the page's event commands: one JSON value handed as the arguments of "listen", "emit",
// "emit_to" and "unlisten" in turn, from a page that then receives whatever the emits deliver. Every call
// must be answered exactly once, and nothing may crash. The scripts write an accepted name into a quoted
// script string as it is, so the name rule must never accept a quote, a backslash or a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/fake_webview_for_tests.h"
#include "services/event/command_table.h"
#include "services/event/event_name.h"
#include "services/event/events.h"
#include "services/event/listener_registry.h"

namespace {

using namespace halvex;

void call(const ipc::CommandTable& table, const std::shared_ptr<ipc::testing::FakeWebView>& view,
          const std::string& command, const ipc::Json& args) {
  ipc::Request request;
  request.command = "plugin:event|" + command;
  request.shortCommand = command;
  request.body = args;
  request.webviewLabel = view->label();
  request.windowLabel = view->windowLabel();
  request.webview = view;
  const ipc::Handler* handler = table.find(command);
  if (handler == nullptr) std::abort();
  int answers = 0;
  (*handler)(std::move(request), ipc::Responder(command, [&answers](const ipc::Answer&) { ++answers; }));
  if (answers != 1) std::abort();
}

void checkNameRule(const ipc::Json& args) {
  if (!args.is_object()) return;
  const auto name = args.find("event");
  if (name == args.end() || !name->is_string()) return;
  const auto& text = name->get_ref<const std::string&>();
  if (!event::isValidEventName(text)) return;
  for (std::string_view forbidden : {"'", "\\", "\n", "\r", "\u2028", "\u2029"}) {
    if (text.find(forbidden) != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ipc::Json args = ipc::Json::parse(text, nullptr, false);
  if (args.is_discarded()) return 0;
  checkNameRule(args);

  auto state = std::make_shared<event::CommandState>();
  state->events = std::make_shared<event::Events>(std::make_shared<event::ListenerRegistry>());
  const ipc::CommandTable table = services::bindCommands(event::commandRows(), state);
  auto view = std::make_shared<ipc::testing::FakeWebView>("https://work.example/app", "content", "main");

  for (const char* command : {"listen", "emit", "emit_to", "unlisten", "emit"})
    call(table, view, command, args);
  view->runPosted();
  view->dropPosted();
  return 0;
}
