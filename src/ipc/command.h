// The command interface between the transport and the services.
//
// A page call arrives as a `Request` and is answered through its `Responder`. A service offers its
// commands as a `CommandTable` (short command name -> `Handler`); the dispatcher looks the short name up
// and answers "Command {command} not found" itself when the table has no such command.
//
// Threads: handlers are called on the main thread, after the invoke key and the access check passed.
// A handler may answer at once, or move the request and the responder to another thread (the Asio pool)
// and answer there. Every answer is handed to the main thread before it touches the web view.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ipc/http_headers.h"

namespace halvex::policy {
struct CommandGrant;
}  // namespace halvex::policy

namespace halvex::ipc {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
// The grants the access check found for a permitted call, in policy order (read by scoped commands).
using Grants = std::vector<policy::CommandGrant>;

class Channel;
class ParkedPayloads;
class WebViewPort;

// One argument of a command as its row declares it (services/command_table.h, derived from the command's
// argument record, ipc/command_args.h): the key the page sends, the value's type as the shipped permission
// surface names it, and whether the page must send it; for an optional argument, what its absence means.
struct ArgSpec {
  std::string_view key;
  std::string_view type;
  bool required = true;
  std::string_view whenAbsent = {};
};

// The body of a call: any JSON value, or raw bytes ("application/octet-stream").
using Body = std::variant<Json, Bytes>;

// One page call. A plain value: handlers receive it by value and may move it to another thread.
struct Request {
  // The full command name as the page sent it, for example "plugin:notification|notify".
  std::string command;
  // The command part ("notify"); the full name for an application command. Argument errors name it.
  std::string shortCommand;
  // Handlers receive it decoded, as their command's argument record (ipc/command_args.h).
  Body body = Json::object();
  // All request headers: the HTTP headers on the custom scheme, `options.headers` on the message handler.
  Headers headers;
  // What the access check returned for this call (include the policy header to read them); null when
  // the check returned none.
  std::shared_ptr<const Grants> grants;
  std::string webviewLabel;
  std::string windowLabel;
  // The calling web view, bound to the page that made the call: what is sent through it later reaches that
  // page only (PagePort). Null in unit tests of services that never talk back to the page.
  std::shared_ptr<WebViewPort> webview;
  // The table of parked channel payloads (null in unit tests that use no channel).
  std::shared_ptr<ParkedPayloads> parked;

  // Any thread. Evaluates `script` in the calling page on the main thread; no-op without a web view, or
  // once the web view shows another page.
  void evaluateScript(std::string script) const;
};

// Exactly one of: a JSON result (its text), a raw-bytes result, an error value (its JSON text).
struct Answer {
  enum class Kind { JsonValue, RawBytes, Error };
  Kind kind = Kind::JsonValue;
  std::string json;  // Kind::JsonValue and Kind::Error
  Bytes bytes;       // Kind::RawBytes

  static Answer result(const Json& value);
  static Answer resultBytes(Bytes bytes);
  static Answer error(const Json& value);
};

// The answer path of one request. Copyable: all copies share one state, and only the first answer counts;
// later ones are ignored. Any thread may answer. If every copy is destroyed without an answer, the page
// receives the error "command {command} was dropped without an answer", so no call ever hangs.
class Responder {
 public:
  // Called once with the answer, on the answering thread; the transport hands it to the main thread.
  using Deliver = std::function<void(Answer)>;

  Responder(std::string command, Deliver deliver);

  void resolve(const Json& value) const { answer(Answer::result(value)); }
  void resolveBytes(Bytes bytes) const { answer(Answer::resultBytes(std::move(bytes))); }
  void reject(const Json& error) const { answer(Answer::error(error)); }
  // Convenience for the usual error shape: the displayed text of an Error.
  void reject(const Error& error) const { answer(Answer::error(error.message)); }
  void answer(Answer answer) const;

  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A service's commands, keyed by short command name.
using Handler = std::function<void(Request request, Responder responder)>;

class CommandTable {
 public:
  CommandTable() = default;
  CommandTable(std::initializer_list<std::pair<const std::string, Handler>> commands);

  void add(std::string command, Handler handler);
  // The handler of `command`, or nullptr: no such command.
  const Handler* find(std::string_view command) const;

 private:
  std::map<std::string, Handler, std::less<>> commands_;
};

}  // namespace halvex::ipc
