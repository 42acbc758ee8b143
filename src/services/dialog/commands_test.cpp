/*
 * Drives the dialog commands as a page would, through the bound table, with a fake loop and a fake
 * presenter in place of the main thread and the native dialogs. Tests that show a dialog keep one
 * order: call the command, run the posted work so that the presenter records the request, finish
 * the dialog by hand, then wait for the answer. The last test calls grantedAnswer directly, with a
 * scope of its own.
 */
#include "services/dialog/commands.h"

#include <gtest/gtest.h>

#include "ipc/call_command_for_tests.h"
#include "services/dialog/fake_presenter_for_tests.h"

namespace halvex::dialog {
namespace {

using ipc::Json;
using testing::Delivered;
using testing::FakeLoop;
using testing::FakePresenter;

class DialogCommands : public ::testing::Test {
 protected:
  // Does the part of the service's setup that the commands need: the handlers use dialogs without
  // checking it, so it is set before any call. The bound handlers share state_, which lets the
  // tests look at the scope the commands granted to. The members declared below are already
  // initialised when this body runs.
  DialogCommands() {
    state_->dialogs = std::make_shared<const Dialogs>(presenter_, loop_.environment());
    table_ = services::bindCommands(commandRows(), state_);
  }

  // Calls a command from the window "main"; the answer is the result, or {"error": ...}.
  void call(const std::string& command, Json args, Delivered<Json>& answer) {
    ipc::Request request = ipc::testing::pageCall("dialog", command, std::move(args));
    // The handlers pass this label on as the dialog's parent, which the tests compare with "main".
    request.windowLabel = "main";
    request.webviewLabel = "main";
    const ipc::Handler* handler = table_.find(command);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(handler, nullptr) << command;
    // The responder keeps its own copy of the callback, because a dialog's answer arrives after
    // this function has returned.
    auto deliver = answer.callback();
    (*handler)(std::move(request), ipc::Responder(command, [deliver](const ipc::Answer& given) {
                 deliver(ipc::testing::pageValue(given));
               }));
  }

  FakeLoop loop_;
  std::shared_ptr<FakePresenter> presenter_ = std::make_shared<FakePresenter>();
  std::shared_ptr<CommandState> state_ = std::make_shared<CommandState>();
  ipc::CommandTable table_;
};

TEST_F(DialogCommands, message_shows_the_request_and_answers_the_pressed_button) {
  Delivered<Json> answer;
  call("message",
       {{"message", "Discard the draft?"},
        {"title", "Drafts"},
        {"kind", "WARNING"},
        {"buttons", {{"YesNoCancelCustom", {"Keep", "Discard", "Back"}}}}},
       answer);
  // Until the posted work runs, the presenter has recorded nothing.
  loop_.runPosted();
  ASSERT_EQ(presenter_->messages.size(), 1u);
  const MessagePresentation& shown = presenter_->messages[0];
  EXPECT_EQ(shown.title, "Drafts");
  EXPECT_EQ(shown.message, "Discard the draft?");
  // The page sent "WARNING" in capitals, so the kind is matched without regard to case.
  EXPECT_EQ(shown.kind, MessageKind::Warning);
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Keep", "Discard", "Back"}));
  EXPECT_EQ(shown.parent, "main");
  // The number is an index into the labels, counted from zero: 1 is "Discard", and a custom button
  // answers with its own label.
  presenter_->messageDone(1);
  EXPECT_EQ(answer.wait(), "Discard");
}

TEST_F(DialogCommands, a_bare_message_shows_ok_under_the_package_name_and_answers_ok) {
  Delivered<Json> answer;
  // title and buttons are null and kind is left out; both forms count as not given, so the
  // defaults must show.
  call("message", {{"message", "x"}, {"title", nullptr}, {"buttons", nullptr}}, answer);
  loop_.runPosted();
  ASSERT_EQ(presenter_->messages.size(), 1u);
  EXPECT_EQ(presenter_->messages[0].title, "Halvex");
  EXPECT_EQ(presenter_->messages[0].kind, MessageKind::Info);
  EXPECT_EQ(presenter_->messages[0].labels, std::vector<std::string>{"OK"});
  // OK is the only button, so the cancelling answer is "Ok" as well. The button reads "OK", but
  // the page receives "Ok".
  presenter_->messageDone(presenter_->messages[0].cancelling);
  EXPECT_EQ(answer.wait(), "Ok");
}

TEST_F(DialogCommands, argument_errors_name_the_key_and_show_nothing) {
  // Each row is a command, its arguments and the exact error text. They cover a missing key, a
  // value of the wrong type and an unknown button set.
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"message", Json::object(), "command message missing required key message"},
      {"message",
       {{"message", 5}},
       "invalid args `message` for command `message`: invalid type: integer `5`, expected a string"},
      {"message",
       {{"message", "x"}, {"kind", true}},
       "invalid args `kind` for command `message`: invalid type: boolean `true`, expected a string"},
      {"message",
       {{"message", "x"}, {"buttons", "Maybe"}},
       "invalid args `buttons` for command `message`: unknown variant `Maybe`, expected one of `Ok`, "
       "`OkCancel`, "
       "`YesNo`, `YesNoCancel`, `OkCustom`, `OkCancelCustom`, `YesNoCancelCustom`"},
      {"open", Json::object(), "command open missing required key options"},
      {"open",
       {{"options", {{"multiple", 1}}}},
       "invalid args `options` for command `open`: invalid type: integer `1`, expected a boolean"},
      {"save",
       {{"options", "x"}},
       "invalid args `options` for command `save`: invalid type: string \"x\", expected struct "
       "SaveDialogOptions"},
  };
  // The posted work is not run in this loop: the rejection has to come from the handler itself,
  // before any dialog is requested.
  for (const auto& [command, args, message] : cases) {
    Delivered<Json> answer;
    call(command, args, answer);
    EXPECT_EQ(answer.wait(), (Json{{"error", message}})) << args;
  }
  EXPECT_TRUE(presenter_->messages.empty());
  EXPECT_TRUE(presenter_->files.empty());
}

TEST_F(DialogCommands, open_answers_null_when_cancelled_and_a_list_when_multiple_even_for_one_file) {
  Delivered<Json> cancelled;
  call("open", {{"options", Json::object()}}, cancelled);
  loop_.runPosted();
  // No value stands for a cancelled dialog, which reaches the page as null.
  presenter_->fileDone(std::nullopt);
  EXPECT_EQ(cancelled.wait(), nullptr);

  Delivered<Json> one;
  call("open", {{"options", {{"multiple", true}, {"title", "Attach"}}}}, one);
  loop_.runPosted();
  // The presenter keeps the cancelled request too, so this one is the second, at index 1.
  ASSERT_EQ(presenter_->files.size(), 2u);
  EXPECT_EQ(presenter_->files[1].mode, FileDialogMode::PickFiles);
  EXPECT_EQ(presenter_->files[1].parent, "main");
  presenter_->fileDone(std::vector<std::string>{"/home/u/a.txt"});
  EXPECT_EQ(one.wait(), Json::array({"/home/u/a.txt"}));
  EXPECT_TRUE(state_->scope->allows("/home/u/a.txt"));
  // The grant covers the chosen file alone; its neighbour in the same folder stays out of reach.
  EXPECT_FALSE(state_->scope->allows("/home/u/b.txt"));
}

TEST_F(DialogCommands, open_grants_a_folder_with_its_content_or_its_subtree) {
  for (bool recursive : {false, true}) {
    Delivered<Json> answer;
    call("open", {{"options", {{"directory", true}, {"recursive", recursive}}}}, answer);
    loop_.runPosted();
    EXPECT_EQ(presenter_->files.back().mode, FileDialogMode::PickFolder);
    // Both rounds share one scope and grants add up, so each round uses its own folder. Otherwise
    // one round's grant could decide the other's checks.
    const std::string folder = recursive ? "/srv/deep" : "/srv/flat";
    presenter_->fileDone(std::vector<std::string>{folder});
    // multiple was not asked for, so the folder arrives as plain text and not as a list.
    EXPECT_EQ(answer.wait(), folder);
    EXPECT_TRUE(state_->scope->allows(folder + "/a.txt"));
    // Without recursive, /srv/flat/a.txt is allowed and /srv/flat/sub/a.txt is not; with it, both
    // levels under /srv/deep are.
    EXPECT_EQ(state_->scope->allows(folder + "/sub/a.txt"), recursive);
  }
}

TEST_F(DialogCommands, save_answers_the_chosen_path_and_grants_that_file) {
  Delivered<Json> answer;
  call("save", {{"options", {{"defaultPath", "/no/such/folder/report.csv"}}}}, answer);
  loop_.runPosted();
  ASSERT_EQ(presenter_->files.size(), 1u);
  EXPECT_EQ(presenter_->files[0].mode, FileDialogMode::SaveFile);
  // The default path is split into a folder and a file name: "/no/such/folder/report.csv" gives
  // "/no/such/folder" and "report.csv".
  EXPECT_EQ(presenter_->files[0].start, (StartLocation{"/no/such/folder", "report.csv"}));
  presenter_->fileDone(std::vector<std::string>{"/no/such/folder/report.csv"});
  EXPECT_EQ(answer.wait(), "/no/such/folder/report.csv");
  EXPECT_TRUE(state_->scope->allows("/no/such/folder/report.csv"));
  EXPECT_FALSE(state_->scope->allows("/no/such/folder/other.csv"));
}

TEST(GrantedAnswer, a_path_that_cannot_be_granted_or_sent_fails_and_nothing_is_granted_after_it) {
  FileAccessScope scope;
  // The relative path stands in the middle: "/a/ok.txt" is granted, "rel.txt" fails, and the loop
  // ends before it reaches "/a/late.txt".
  auto relative = grantedAnswer(scope, std::vector<std::string>{"/a/ok.txt", "rel.txt", "/a/late.txt"},
                                FileAccessScope::Reach::File, true);
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().message, "cannot grant access to the relative path `rel.txt`");
  EXPECT_FALSE(scope.allows("/a/late.txt"));

  // The byte e9 followed by a dot is not valid UTF-8. The error shows it as the replacement
  // character, bytes ef bf bd, so the message itself can still be sent as text.
  auto latin1 =
      grantedAnswer(scope, std::vector<std::string>{"/a/caf\xe9.txt"}, FileAccessScope::Reach::File, false);
  ASSERT_FALSE(latin1);
  EXPECT_EQ(latin1.error().message,
            "the chosen path `/a/caf\xef\xbf\xbd.txt` is not valid UTF-8 and cannot be sent");
  // The encoding is checked before the grant, so a path that could not be sent is not opened up
  // either.
  EXPECT_FALSE(scope.allows("/a/caf\xe9.txt"));
}

}  // namespace
}  // namespace halvex::dialog
