#include "ipc/command.h"

#include <atomic>

#include "ipc/webview_port.h"

namespace halvex::ipc {

void Request::evaluateScript(std::string script) const {
  if (!webview) return;
  // The task holds its own reference to the web view and not to the request, which may be gone
  // when the task runs.
  webview->postToMainThread(
      [view = webview, script = std::move(script)]() mutable { view->evaluateScript(std::move(script)); });
}

Answer Answer::result(const Json& value) {
  return Answer{Kind::JsonValue, value.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

Answer Answer::resultBytes(Bytes bytes) {
  return Answer{Kind::RawBytes, {}, std::move(bytes)};
}

Answer Answer::error(const Json& value) {
  return Answer{Kind::Error, value.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

struct Responder::State {
  State(std::string name, Deliver deliverAnswer)
      : command(std::move(name)), deliver(std::move(deliverAnswer)) {}

  std::string command;
  Deliver deliver;
  std::atomic<bool> answered{false};

  void answer(Answer value) {
    // The exchange reads and sets the flag in one step, so of several threads answering at once
    // only one sees false and goes on. The flag is set before delivery, so answered() can be true
    // while `deliver` is still running.
    if (answered.exchange(true)) return;
    deliver(std::move(value));
  }

  // A handler that lost every copy of its responder would leave the page's promise pending for good;
  // answering with an error here keeps the one-answer-per-call promise even for faulty handlers.
  ~State() {
    // Runs on whichever thread releases the last copy, so `deliver` must accept a call from there.
    if (!answered.load()) answer(Answer::error("command " + command + " was dropped without an answer"));
  }
};

Responder::Responder(std::string command, Deliver deliver)
    : state_(std::make_shared<State>(std::move(command), std::move(deliver))) {}

void Responder::answer(Answer answer) const {
  state_->answer(std::move(answer));
}

bool Responder::answered() const {
  return state_->answered.load();
}

CommandTable::CommandTable(std::initializer_list<std::pair<const std::string, Handler>> commands)
    : commands_(commands) {}

void CommandTable::add(std::string command, Handler handler) {
  // Adding a name again replaces its earlier handler.
  commands_.insert_or_assign(std::move(command), std::move(handler));
}

const Handler* CommandTable::find(std::string_view command) const {
  // The map's transparent comparison finds a string_view without building a string. The returned
  // pointer stays valid when other commands are added.
  auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace halvex::ipc
