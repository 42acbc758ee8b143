// Calling a service's command in unit tests as the dispatcher does: a page call built from the service's
// name, the short command and its arguments, handed to the command's handler in the service's table, with
// the answer caught as the page would read it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ipc/command.h"

namespace halvex::ipc::testing {

// The page call "plugin:{service}|{command}" with `args` as its body; a test sets the labels, the web view
// and the rest where its command reads them.
inline Request pageCall(std::string_view service, const std::string& command, Json args = Json::object()) {
  Request request;
  request.command = "plugin:" + std::string(service) + "|" + command;
  request.shortCommand = command;
  request.body = std::move(args);
  return request;
}

// What the page receives for `answer`: its JSON value, or {"error": value} for an error.
inline Json pageValue(const Answer& answer) {
  const Json value = Json::parse(answer.json);
  return answer.kind == Answer::Kind::Error ? Json{{"error", value}} : value;
}

// Hands `request` to its handler in `table`; the answer lands in `answer` whenever it comes. Fails the test
// and leaves `answer` empty when the table has no such command.
inline void invoke(const CommandTable& table, Request request, std::optional<Answer>& answer) {
  const Handler* handler = table.find(request.shortCommand);
  EXPECT_NE(handler, nullptr) << request.shortCommand;
  if (handler == nullptr) return;
  const std::string command = request.shortCommand;
  (*handler)(std::move(request), Responder(command, [&answer](Answer given) { answer = std::move(given); }));
}

// For handlers that answer before they return: what the page receives, or null (and a failure) when no
// answer came.
inline Json callNow(const CommandTable& table, Request request) {
  const std::string command = request.shortCommand;
  std::optional<Answer> answer;
  invoke(table, std::move(request), answer);
  EXPECT_TRUE(answer.has_value()) << command << " was not answered";
  return answer ? pageValue(*answer) : Json();
}

}  // namespace halvex::ipc::testing
