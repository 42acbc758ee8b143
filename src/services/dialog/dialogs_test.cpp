/*
 * Drives the dialog service through a fake main-thread queue and a presenter that records what it
 * is asked to show. A test starts a dialog, calls `runPosted` so that the presenter records it,
 * answers through `messageDone` or `fileDone`, and reads the outcome with `wait`. That order
 * matters, because the completion slots are filled when the posted work runs. The thread that
 * builds the fixture counts as the main thread, so the blocking forms are refused in a test body
 * and need a worker.
 */
#include "services/dialog/dialogs.h"

#include <gtest/gtest.h>

#include <future>

#include "services/dialog/fake_presenter_for_tests.h"

namespace halvex::dialog {
namespace {

using testing::Delivered;
using testing::FakeLoop;
using testing::FakePresenter;

class DialogsTest : public ::testing::Test {
 protected:
  FakeLoop loop_;
  std::shared_ptr<FakePresenter> presenter_ = std::make_shared<FakePresenter>();
  // Declared last because members initialise in declaration order and this one uses the other two.
  // The presenter is shared with it, so tests can read what was recorded.
  Dialogs dialogs_{presenter_, loop_.environment()};
};

TEST_F(DialogsTest, a_message_dialog_defaults_to_the_package_name_info_and_one_ok_button) {
  const MessageRequest request = dialogs_.messageDialog("Saved.");
  EXPECT_EQ(request.message, "Saved.");
  EXPECT_EQ(request.title, "Halvex");
  EXPECT_EQ(request.kind, MessageKind::Info);
  EXPECT_EQ(buttonLabels(request.buttons), std::vector<std::string>{"OK"});
  EXPECT_FALSE(request.parent);
}

TEST_F(DialogsTest, show_returns_at_once_and_answers_on_a_thread_of_its_own) {
  MessageRequest request = dialogs_.messageDialog("A new version is ready.");
  request.buttons = OkCancelCustom{"Install and restart", "Later"};
  Delivered<DialogAnswer> answer;
  dialogs_.showWithResult(request, answer.callback());
  EXPECT_TRUE(presenter_->messages.empty()) << "nothing is shown before the main thread runs it";
  loop_.runPosted();
  ASSERT_EQ(presenter_->messages.size(), 1u);
  EXPECT_EQ(presenter_->messages[0].labels, (std::vector<std::string>{"Install and restart", "Later"}));
  // Buttons count from zero, so 1 is "Later". With custom labels the answer carries the label
  // itself, even for the declining button.
  presenter_->messageDone(1);
  EXPECT_EQ(answer.wait(), (DialogAnswer{DialogAnswer::Kind::Custom, "Later"}));
  EXPECT_NE(answer.thread(), std::this_thread::get_id());
}

TEST_F(DialogsTest, the_boolean_form_reads_the_confirming_custom_label_as_true) {
  for (auto [pressed, expected] : {std::pair<std::size_t, bool>{0, true}, {1, false}}) {
    MessageRequest request = dialogs_.messageDialog("A new version is ready.");
    request.buttons = OkCancelCustom{"Install and restart", "Later"};
    // A fresh collector for each pass: `wait` returns as soon as a value is present, so a reused
    // one could hand back the first pass's answer.
    Delivered<bool> answer;
    dialogs_.show(request, answer.callback());
    loop_.runPosted();
    presenter_->messageDone(pressed);
    EXPECT_EQ(answer.wait(), expected) << pressed;
  }
}

TEST_F(DialogsTest, blocking_show_waits_on_a_worker_thread_for_the_answer) {
  auto worker = std::async(std::launch::async, [&] {
    MessageRequest request = dialogs_.messageDialog("A new version is ready.");
    request.title = "Update Halvex";
    request.buttons = OkCancelCustom{"Install and restart", "Later"};
    return dialogs_.blockingShow(request);
  });
  // The worker may not have posted yet, and this waits until it has. The completion is then stored
  // by this same thread, so it can be called below without a lock.
  loop_.runPosted();
  ASSERT_EQ(presenter_->messages.size(), 1u);
  EXPECT_EQ(presenter_->messages[0].title, "Update Halvex");
  presenter_->messageDone(0);
  Result<bool> install = worker.get();
  ASSERT_TRUE(install);
  EXPECT_TRUE(*install);
}

TEST_F(DialogsTest, blocking_calls_on_the_main_thread_fail_at_once_and_show_nothing) {
  const std::string expected =
      "cannot be shown from the main thread, which has to stay free to run it; use the callback form there";
  auto answer = dialogs_.blockingShowWithResult(dialogs_.messageDialog("x"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "a blocking message dialog " + expected);
  auto boolean = dialogs_.blockingShow(dialogs_.messageDialog("x"));
  ASSERT_FALSE(boolean);
  auto files = dialogs_.blockingChooseFiles(FileRequest{});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().message, "a blocking file dialog " + expected);
  // `runPosted` waits for an item and throws at the deadline if none comes, so an empty queue
  // needs this marker. A wrongly queued dialog would sit ahead of it, run first and show up in the
  // presenter's lists.
  loop_.post([] {});
  loop_.runPosted();  // only the marker was queued
  EXPECT_TRUE(presenter_->messages.empty());
  EXPECT_TRUE(presenter_->files.empty());
}

TEST_F(DialogsTest, a_dialog_that_is_never_shown_answers_cancel_or_nothing) {
  Delivered<DialogAnswer> answer;
  dialogs_.showWithResult(dialogs_.messageDialog("x"), answer.callback());
  Delivered<ChosenPaths> chosen;
  dialogs_.chooseFiles(FileRequest{}, chosen.callback());
  // Clearing the queue destroys the posted closures and the senders they hold. Both promises
  // break, and the waiting threads deliver their fallbacks.
  loop_.dropPosted();
  EXPECT_EQ(answer.wait(), (DialogAnswer{DialogAnswer::Kind::Cancel, ""}));
  EXPECT_EQ(chosen.wait(), std::nullopt);

  // Without a presenter nothing is posted, so no `runPosted` is needed: the promise breaks once
  // the call has returned.
  Dialogs withoutBinding(nullptr, loop_.environment());
  Delivered<bool> confirmed;
  withoutBinding.show(withoutBinding.messageDialog("x"), confirmed.callback());
  EXPECT_FALSE(confirmed.wait());
}

TEST_F(DialogsTest, file_dialogs_hand_the_request_to_the_presenter_and_the_paths_back) {
  FileRequest request;
  request.mode = FileDialogMode::PickFiles;
  request.title = "Attach";
  Delivered<ChosenPaths> chosen;
  dialogs_.chooseFiles(request, chosen.callback());
  loop_.runPosted();
  ASSERT_EQ(presenter_->files.size(), 1u);
  EXPECT_EQ(presenter_->files[0].mode, FileDialogMode::PickFiles);
  EXPECT_EQ(presenter_->files[0].title, "Attach");
  presenter_->fileDone(std::vector<std::string>{"/home/u/a.txt"});
  EXPECT_EQ(chosen.wait(), (std::vector<std::string>{"/home/u/a.txt"}));
}

}  // namespace
}  // namespace halvex::dialog
