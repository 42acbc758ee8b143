/*
 * Runs the opener's commands through the real command table and handlers, with a fake launcher, a
 * settable scope and a task queue in place of the runtime. `call` invokes a command, runs the
 * queued tasks until none is left and gives back what the page would receive. The tests compare
 * that value and the launcher's recorded calls, so they see both the answer and what would have
 * opened. Each test gets a new fixture, so changed outcomes and scopes don't carry over.
 */
#include "services/opener/commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ipc/call_command_for_tests.h"
#include "services/opener/command_table.h"

namespace halvex::opener {
namespace {

using ipc::Json;

// Records what the opener asks of the desktop; completions run when the test says so.
class FakeLauncher : public DesktopLauncher {
 public:
  // `done` runs before this returns, with the outcome the test has set beforehand; an outcome left
  // alone counts as success.
  void openDefault(const std::string& uri, Completion done) override {
    calls.push_back("default " + uri);
    done(defaultOutcome);
  }
  Result<void> startDetached(const std::string& program, const std::string& argument) override {
    calls.push_back("start " + program + " " + argument);
    return startOutcome;
  }
  // All URIs go into one entry, so a test can tell one request for two items from two requests.
  void showItems(const std::vector<std::string>& uris, Completion done) override {
    std::string call = "show";
    for (const auto& uri : uris) call += " " + uri;
    calls.push_back(call);
    done(showOutcome);
  }

  std::vector<std::string> calls;
  Result<void> defaultOutcome;
  Result<void> startOutcome;
  Result<void> showOutcome;
};

class OpenerCommands : public ::testing::Test {
 protected:
  OpenerCommands() {
    // The table is already bound to this state, but handlers look up `spawn` only when called, so
    // setting it here is in time.
    state_->spawn = [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    state_->scope = [this](const std::shared_ptr<const ipc::Grants>&) -> Result<ScopeValues> {
      // Reads `scope_` at each call, so a test can replace it between two commands.
      return scope_;
    };
  }

  // The answer of one call once every background task ran: the result, or {"error": text}.
  Json call(const std::string& command, Json args) {
    std::optional<ipc::Answer> answer;
    ipc::testing::invoke(table_, ipc::testing::pageCall("opener", command, std::move(args)), answer);
    // A task may queue another, as the reveal fallback does, so the loop goes on until the queue
    // is empty. For refused arguments it doesn't run at all, as the handler has answered already.
    while (!tasks_.empty()) {
      EXPECT_FALSE(answer.has_value()) << "answered before the work ran on the runtime";
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
    EXPECT_TRUE(answer.has_value()) << command;
    // Null stands for success too, so a missing answer is told apart only by the check above.
    return answer ? ipc::testing::pageValue(*answer) : Json();
  }

  static Json refusal(const std::string& text) { return {{"error", text}}; }

  // Three allow entries and no deny entry. The first names no `app`, so it covers the default
  // application only; the second has `app` true and takes any name; the third is a path pattern
  // whose `*` stays within one folder.
  ScopeValues scope_{{{{"url", "https://app.example/api/mail/connect/*"}},
                      {{"url", "https://any.example/*"}, {"app", true}},
                      {{"path", "/srv/shared/*"}}},
                     {}};
  // Order matters: members are initialised as declared, the state needs the launcher and the table
  // needs the state.
  std::shared_ptr<FakeLauncher> launcher_ = std::make_shared<FakeLauncher>();
  std::shared_ptr<CommandState> state_ = std::make_shared<CommandState>(launcher_, BaseDirectories{});
  ipc::CommandTable table_ = services::bindCommands(commandRows(), state_);
  std::deque<std::function<void()>> tasks_;
};

TEST_F(OpenerCommands, an_allowed_url_opens_exactly_as_sent_in_the_default_application) {
  // The `%20`, the query and the fragment must come through unchanged, neither encoded again nor
  // dropped.
  const std::string url = "https://app.example/api/mail/connect/google?state=x%20y#f";
  EXPECT_EQ(call("open_url", {{"url", url}}), Json());
  EXPECT_EQ(launcher_->calls, std::vector<std::string>{"default " + url});
}

TEST_F(OpenerCommands, the_browser_gets_the_address_the_scope_judged) {
  // The three `..` take away `connect`, `mail` and `api`, which leaves `/account/delete`, outside
  // the allowed pattern. The refusal still quotes the text as sent.
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/../../../account/delete"}}),
            refusal("Not allowed to open url https://app.example/api/mail/connect/../../../account/delete"));
  // Backslashes count as slashes in such a URL, so `x` and `..` cancel out and the result is
  // inside the scope.
  EXPECT_EQ(call("open_url", {{"url", R"(https://app.example/api/mail/connect\x\..\google)"}}), Json());
  EXPECT_EQ(launcher_->calls,
            std::vector<std::string>{"default https://app.example/api/mail/connect/google"});
}

TEST_F(OpenerCommands, refused_urls_open_nothing_and_name_the_url_and_application) {
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/other"}}),
            refusal("Not allowed to open url https://app.example/api/other"));
  // The address is covered, but its entry names no application, so asking for one is refused.
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/x"}, {"with", "firefox"}}),
            refusal("Not allowed to open url https://app.example/api/mail/connect/x with firefox"));
  EXPECT_EQ(call("open_url", {{"url", "mailto:a@b.example"}}),
            refusal("Not allowed to open url mailto:a@b.example"));
  EXPECT_TRUE(launcher_->calls.empty());
}

TEST_F(OpenerCommands, a_named_application_is_started_with_the_target_as_its_argument) {
  EXPECT_EQ(call("open_url", {{"url", "https://any.example/a b"}, {"with", "firefox"}}), Json());
  // Set after the first call, so `firefox` starts and only `nope` fails. The failed start is
  // recorded as well.
  launcher_->startOutcome = fail("Failed to execute child process \"nope\" (No such file or directory)");
  EXPECT_EQ(call("open_url", {{"url", "https://any.example/"}, {"with", "nope"}}),
            refusal("Failed to execute child process \"nope\" (No such file or directory)"));
  EXPECT_EQ(launcher_->calls, (std::vector<std::string>{"start firefox https://any.example/a%20b",
                                                        "start nope https://any.example/"}));
}

TEST_F(OpenerCommands, in_app_browser_is_checked_as_a_name_then_opens_in_the_default_application) {
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/x"}, {"with", "inAppBrowser"}}),
            refusal("Not allowed to open url https://app.example/api/mail/connect/x with inAppBrowser"));
  // The entry with `app` true lets the name pass; the record then says `default`, not `start`.
  EXPECT_EQ(call("open_url", {{"url", "https://any.example/x"}, {"with", "inAppBrowser"}}), Json());
  EXPECT_EQ(launcher_->calls, std::vector<std::string>{"default https://any.example/x"});
}

TEST_F(OpenerCommands, a_failed_default_launch_answers_the_systems_text) {
  launcher_->defaultOutcome = fail("No application is registered as handling this file");
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/x"}}),
            refusal("No application is registered as handling this file"));
}

TEST_F(OpenerCommands, paths_are_checked_absolute_and_normalised_and_open_as_file_uris) {
  // Normalises to `/srv/shared/My File.pdf`, which the path pattern covers, and opens with the
  // space as `%20`.
  EXPECT_EQ(call("open_path", {{"path", "/srv/shared/../shared/./My File.pdf"}}), Json());
  EXPECT_EQ(call("open_path", {{"path", "/srv/shared/a.txt"}, {"with", "inAppBrowser"}}),
            refusal("Not allowed to open path /srv/shared/a.txt with inAppBrowser"));
  EXPECT_EQ(call("open_path", {{"path", "/srv/shared/../secret/a.txt"}}),
            refusal("Not allowed to open path /srv/shared/../secret/a.txt"));
  // `*` doesn't cross a slash in a path, so a file one folder deeper is refused.
  EXPECT_EQ(call("open_path", {{"path", "/srv/shared/sub/a.txt"}}),
            refusal("Not allowed to open path /srv/shared/sub/a.txt"));
  EXPECT_EQ(launcher_->calls, std::vector<std::string>{"default file:///srv/shared/My%20File.pdf"});
}

TEST_F(OpenerCommands, url_entries_allow_no_path_and_path_entries_no_url) {
  // Even the widest pattern of one kind must not match a target of the other kind.
  scope_ = {{{{"url", "*"}, {"app", true}}}, {}};
  EXPECT_EQ(call("open_path", {{"path", "/srv/shared/a"}}),
            refusal("Not allowed to open path /srv/shared/a"));
  scope_ = {{{{"path", "**"}, {"app", true}}}, {}};
  EXPECT_EQ(call("open_url", {{"url", "https://x.example/"}}),
            refusal("Not allowed to open url https://x.example/"));
  EXPECT_TRUE(launcher_->calls.empty());
}

TEST_F(OpenerCommands, a_deny_entry_refuses_what_an_allow_entry_would_open) {
  // `evil/x` matches both the allow pattern and this one, and the deny entry wins; `good` matches
  // the allow pattern alone. In a URL `*` does cross a slash.
  scope_.deny = {{{"url", "https://app.example/api/mail/connect/evil*"}}};
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/evil/x"}}),
            refusal("Not allowed to open url https://app.example/api/mail/connect/evil/x"));
  EXPECT_EQ(call("open_url", {{"url", "https://app.example/api/mail/connect/good"}}), Json());
}

TEST_F(OpenerCommands, reveal_shows_every_item_in_one_request) {
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {"/home/u/a b.txt", "/srv//c/../d"}}}), Json());
  EXPECT_EQ(launcher_->calls, std::vector<std::string>{"show file:///home/u/a%20b.txt file:///srv/d"});
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", Json::array()}}), Json());
  EXPECT_EQ(launcher_->calls.size(), 1u) << "nothing to show, nothing asked";
}

TEST_F(OpenerCommands, without_a_file_manager_the_first_items_folder_opens) {
  launcher_->showOutcome =
      fail("The name org.freedesktop.FileManager1 was not provided by any .service files");
  // Only the first item counts for the fallback: `/home/u` opens and `/srv/b` is left out.
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {"/home/u/a.txt", "/srv/b"}}}), Json());
  // The root has no folder above it, so this call records `show` but no `default`.
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {"/", "/srv/b"}}}),
            refusal("Path doesn't have a parent: /"));
  EXPECT_EQ(launcher_->calls,
            (std::vector<std::string>{"show file:///home/u/a.txt file:///srv/b", "default file:///home/u",
                                      "show file:/// file:///srv/b"}));
}

TEST_F(OpenerCommands, arguments_are_decoded_and_capped_before_anything_runs) {
  // The prefix has 37 characters, so the length is 37 + 32768 = 32805, as quoted in the message.
  const std::string longUrl = "https://app.example/api/mail/connect/" + std::string(kMaxUrlBytes, 'a');
  // The `with` case carries a URL outside the scope, yet the answer is about the argument:
  // decoding comes before the scope check.
  const std::vector<std::pair<std::pair<std::string, Json>, std::string>> cases = {
      {{"open_url", Json::object()}, "command open_url missing required key url"},
      {{"open_url", {{"url", 1}}},
       "invalid args `url` for command `open_url`: invalid type: integer `1`, expected a string"},
      {{"open_url", {{"url", longUrl}}},
       "invalid args `url` for command `open_url`: invalid length 32805, expected a URL of at most 32768 "
       "bytes"},
      {{"open_url", {{"url", "https://x/"}, {"with", false}}},
       "invalid args `with` for command `open_url`: invalid type: boolean `false`, expected a string"},
      {{"open_path", {{"path", std::string(kMaxPathBytes + 1, '/')}}},
       "invalid args `path` for command `open_path`: invalid length 4097, expected a path of at most 4096 "
       "bytes"},
      {{"reveal_item_in_dir", {{"paths", "/a"}}},
       "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/a\", expected a "
       "sequence"},
      {{"reveal_item_in_dir", {{"paths", Json(std::vector<std::string>(kMaxRevealedItems + 1, "/a"))}}},
       "invalid args `paths` for command `reveal_item_in_dir`: invalid length 1025, expected at most 1024 "
       "paths"},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(call(input.first, input.second), refusal(message)) << input.first;
  }
  EXPECT_TRUE(launcher_->calls.empty());
}

TEST(OpenerSettings, require_literal_leading_dot_defaults_to_true) {
  EXPECT_EQ(*requireLiteralLeadingDot(nullptr), true);
  const Json empty = Json::object();
  EXPECT_EQ(*requireLiteralLeadingDot(&empty), true);
  const Json off = {{"requireLiteralLeadingDot", false}};
  EXPECT_EQ(*requireLiteralLeadingDot(&off), false);
  // A value of the wrong type is an error and doesn't fall back to the default.
  const Json bad = {{"requireLiteralLeadingDot", "no"}};
  EXPECT_EQ(requireLiteralLeadingDot(&bad).error().message,
            "invalid type: string \"no\", expected a boolean for field `requireLiteralLeadingDot`");
}

}  // namespace
}  // namespace halvex::opener
