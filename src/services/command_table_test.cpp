/*
 * Checks what is derived from a command table: the bound handlers, the decoding of their arguments
 * and the policy's view. The tests bind small tables to a shared Calls object and invoke the
 * handlers directly, with no dispatcher in between. Each handler notes its call in Calls and
 * answers before it returns, so a test can read the captured answer straight afterwards.
 */
#include "services/command_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvex::services {
namespace {

struct Calls {
  std::vector<std::string> seen;
};

// Serves two rows, so it tells them apart by the request's shortCommand, which the test has to
// fill in itself.
void record(const std::shared_ptr<Calls>& calls, ipc::Request request, ipc::Responder responder) {
  calls->seen.push_back(request.shortCommand);
  responder.resolve(ipc::Json(request.shortCommand));
}

// The row without a handler sits between two that have one, and its grant differs from theirs, so
// a derived list that dropped or reordered rows would show.
const CommandRows<Calls>& rows() {
  static const CommandRows<Calls> kRows = {
      {.name = "first", .command = handledBy(record), .builtIn = grantedBecause("the page needs it")},
      {.name = "not_here",
       .command = notOffered({argument("url", "string")}),
       .builtIn = grantedWithin({.key = "url", .path = "/some/*"}, "only some addresses")},
      {.name = "second", .command = handledBy(record), .builtIn = refusedBecause("native only")},
  };
  return kRows;
}

TEST(CommandTable, BindsEveryRowWithAHandlerToTheSharedStateAndLeavesTheOthersUnhandled) {
  auto calls = std::make_shared<Calls>();
  ipc::CommandTable table = bindCommands(rows(), calls);
  EXPECT_EQ(table.find("not_here"), nullptr);
  // Called in the reverse of table order, so the list checked at the end reflects the calls and
  // not the binding.
  for (const char* command : {"second", "first"}) {
    const ipc::Handler* handler = table.find(command);
    ASSERT_NE(handler, nullptr) << command;
    ipc::Request request;
    request.shortCommand = command;
    std::string answer;
    (*handler)(std::move(request),
               ipc::Responder(command, [&](const ipc::Answer& given) { answer = given.json; }));
    // The answer arrives as JSON text, so a string is compared with its quotes.
    EXPECT_EQ(answer, "\"" + std::string(command) + "\"");
  }
  EXPECT_EQ(calls->seen, (std::vector<std::string>{"second", "first"}));
}

struct OpenArgs {
  std::string path;
  std::optional<std::string> with;
  static ipc::ArgFields<OpenArgs> fields() {
    return {ipc::arg(&OpenArgs::path, "path"), ipc::optionalArg(&OpenArgs::with, "with", "the default")};
  }
};

// Answers what it was given.
void open(const std::shared_ptr<Calls>& calls, const OpenArgs& args, ipc::Request, ipc::Responder responder) {
  calls->seen.push_back(args.path);
  responder.resolve(args.path + " with " + args.with.value_or("-"));
}

TEST(CommandTable, AHandlerReceivesItsArgumentsDecodedAsTheRecordItsRowDeclares) {
  static const CommandRows<Calls> kRows = {
      {.name = "open", .command = handledBy(open), .builtIn = refusedBecause("-")},
  };
  auto calls = std::make_shared<Calls>();
  const ipc::CommandTable table = bindCommands(kRows, calls);
  // The cases cover an absent optional key, an extra key that is ignored, a missing required key
  // and a value of the wrong type.
  const struct {
    ipc::Json body;
    const char* page;  // what the page receives: the value's text or the error
  } cases[] = {
      {{{"path", "/a"}}, "/a with -"},
      {{{"path", "/a"}, {"with", "x"}, {"unread", true}}, "/a with x"},
      {{{"with", "x"}}, "command open missing required key path"},
      {{{"path", "/a"}, {"with", 1}},
       "invalid args `with` for command `open`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    ipc::Request request;
    request.shortCommand = "open";
    request.body = c.body;
    std::string answer;
    (*table.find("open"))(std::move(request), ipc::Responder("open", [&](const ipc::Answer& given) {
                            // Parsing strips the JSON quoting, so values and error messages
                            // compare as plain text.
                            answer = ipc::Json::parse(given.json).get<std::string>();
                          }));
    EXPECT_EQ(answer, c.page) << c.body.dump();
  }
  // A call whose arguments do not decode never reaches the handler.
  EXPECT_EQ(calls->seen, (std::vector<std::string>{"/a", "/a"}));

  // The same fields() that decode the calls also describe the arguments to the policy, with no
  // second list in the row.
  const std::vector<CommandPermission> permissions = commandPermissions(kRows);
  ASSERT_EQ(permissions.front().args.size(), 2u);
  EXPECT_EQ(permissions.front().args[0].key, "path");
  EXPECT_EQ(permissions.front().args[0].type, "string");
  EXPECT_TRUE(permissions.front().args[0].required);
  EXPECT_EQ(permissions.front().args[1].key, "with");
  EXPECT_FALSE(permissions.front().args[1].required);
  EXPECT_EQ(permissions.front().args[1].whenAbsent, "the default");
}

TEST(CommandTable, ThePolicyViewKeepsEveryRowInOrderWithItsGrant) {
  const std::vector<CommandPermission> permissions = commandPermissions(rows());
  ASSERT_EQ(permissions.size(), 3u);
  EXPECT_EQ(permissions[1].command, "not_here");
  EXPECT_TRUE(permissions[1].builtIn.granted);
  ASSERT_TRUE(permissions[1].builtIn.scope);
  // The path stays as written in the row; no origin is added at this stage.
  EXPECT_EQ(permissions[1].builtIn.scope->path, "/some/*");
  EXPECT_FALSE(permissions[0].builtIn.scope);
  EXPECT_FALSE(permissions[2].builtIn.granted);
  EXPECT_EQ(permissions[2].builtIn.reason, "native only");
}

// Only underscores change, each to one hyphen: "_x_" becomes "allow-" followed by "-x-", hence the
// doubled hyphen.
TEST(CommandTable, ACommandsPermissionIsNamedAfterItWithHyphens) {
  const std::pair<const char*, const char*> cases[] = {
      {"notify", "allow-notify"},
      {"download_and_install", "allow-download-and-install"},
      {"set_as_help_menu_for_nsapp", "allow-set-as-help-menu-for-nsapp"},
      {"_x_", "allow--x-"},
  };
  for (const auto& [command, permission] : cases) EXPECT_EQ(allowPermission(command), permission) << command;
}

}  // namespace
}  // namespace halvex::services
