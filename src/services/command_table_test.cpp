#include "services/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace halvex::services {
namespace {

struct Calls {
  std::vector<std::string> seen;
};

void record(const std::shared_ptr<Calls>& calls, ipc::Request request, ipc::Responder responder) {
  calls->seen.push_back(request.shortCommand);
  responder.resolve(ipc::Json(request.shortCommand));
}

const CommandRows<Calls>& rows() {
  static const CommandRows<Calls> kRows = {
      {.name = "first", .handler = record, .builtIn = grantedBecause("the page needs it")},
      {.name = "not_here",
       .handler = nullptr,
       .builtIn = grantedWithin({.key = "url", .path = "/some/*"}, "only some addresses")},
      {.name = "second", .handler = record, .builtIn = refusedBecause("native only")},
  };
  return kRows;
}

TEST(CommandTable, BindsEveryRowWithAHandlerToTheSharedStateAndLeavesTheOthersUnhandled) {
  auto calls = std::make_shared<Calls>();
  ipc::CommandTable table = bindCommands(rows(), calls);
  EXPECT_EQ(table.find("not_here"), nullptr);
  for (const char* command : {"second", "first"}) {
    const ipc::Handler* handler = table.find(command);
    ASSERT_NE(handler, nullptr) << command;
    ipc::Request request;
    request.shortCommand = command;
    std::string answer;
    (*handler)(std::move(request),
               ipc::Responder(command, [&](const ipc::Answer& given) { answer = given.json; }));
    EXPECT_EQ(answer, "\"" + std::string(command) + "\"");
  }
  EXPECT_EQ(calls->seen, (std::vector<std::string>{"second", "first"}));
}

// Reads `key` as required or optional and answers what it found, or the fault.
template <bool Required>
void readKey(const std::shared_ptr<Calls>&, ipc::Request request, ipc::Responder responder) {
  const std::string key = std::get<ipc::Json>(request.body).value("read", "");
  if constexpr (Required) {
    auto value = request.arg<std::string>(key);
    if (!value) return responder.reject(value.error());
    responder.resolve(*value);
  } else {
    auto value = request.optionalArg<std::string>(key);
    if (!value) return responder.reject(value.error());
    responder.resolve(value->value_or("absent"));
  }
}

TEST(CommandTable, AHandlerReadsOnlyTheArgumentsItsRowDeclaresEachAsDeclared) {
  static const CommandRows<Calls> kRows = {
      {.name = "required",
       .args = {argument("read", "string"), argument("path", "string"),
                optionalArgument("with", "string", "-")},
       .handler = readKey<true>,
       .builtIn = refusedBecause("-")},
      {.name = "optional",
       .args = {argument("read", "string"), argument("path", "string"),
                optionalArgument("with", "string", "-")},
       .handler = readKey<false>,
       .builtIn = refusedBecause("-")},
  };
  const ipc::CommandTable table = bindCommands(kRows, std::make_shared<Calls>());
  const struct {
    const char* command;
    const char* key;
    const char* page;  // what the page receives: the value's text or the error
  } cases[] = {
      {"required", "path", "/a"},
      {"optional", "with", "absent"},
      {"required", "file", "command required reads key file, which it does not declare"},
      {"optional", "file", "command optional reads key file, which it does not declare"},
      {"required", "with", "command required reads key with as required, which it declares optional"},
      {"optional", "path", "command optional reads key path as optional, which it declares required"},
  };
  for (const auto& c : cases) {
    ipc::Request request;
    request.shortCommand = c.command;
    request.body = ipc::Json{{"read", c.key}, {"path", "/a"}};
    std::string answer;
    (*table.find(c.command))(std::move(request), ipc::Responder(c.command, [&](const ipc::Answer& given) {
                               answer = ipc::Json::parse(given.json).get<std::string>();
                             }));
    EXPECT_EQ(answer, c.page) << c.command << " " << c.key;
  }
}

TEST(CommandTable, ThePolicyViewKeepsEveryRowInOrderWithItsGrant) {
  const std::vector<CommandPermission> permissions = commandPermissions(rows());
  ASSERT_EQ(permissions.size(), 3u);
  EXPECT_EQ(permissions[1].command, "not_here");
  EXPECT_TRUE(permissions[1].builtIn.granted);
  ASSERT_TRUE(permissions[1].builtIn.scope);
  EXPECT_EQ(permissions[1].builtIn.scope->path, "/some/*");
  EXPECT_FALSE(permissions[0].builtIn.scope);
  EXPECT_FALSE(permissions[2].builtIn.granted);
  EXPECT_EQ(permissions[2].builtIn.reason, "native only");
}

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
