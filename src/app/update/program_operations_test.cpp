/*
 * Checks the operations that programOperations builds, using a fake loop and a fake presenter in
 * place of a real dialog. A worker thread blocks in ask while the test thread runs the posted
 * work, presses a button on the presenter and then collects the answer, in that order. The tests
 * without the fixture leave services out of the environment and compare the error texts.
 */
#include "app/update/program_operations.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/update/update_prompt.h"
#include "services/dialog/fake_presenter_for_tests.h"

namespace halvex::app::update {
namespace {

// The question goes through the dialog service to the main thread; the test thread plays the main thread.
class UpdateQuestion : public ::testing::Test {
 protected:
  UpdateQuestion() {
    ProgramEnvironment environment;
    environment.dialogs = std::make_shared<dialog::Dialogs>(presenter_, loop_.environment());
    operations_ = programOperations(std::move(environment));
  }

  // Asks from a worker thread, shows the dialog on this one and answers it with `pressed`.
  Result<bool> askAndPress(std::optional<std::size_t> pressed) {
    updater::Update update;
    update.version = "1.5.0";
    update.currentVersion = "1.4.0";
    // The call blocks until the dialog is answered, so it needs a thread other than the one that
    // presses the button. Capturing `update` by reference holds because get() waits for the worker
    // before this frame ends.
    auto answer = std::async(std::launch::async, [&] { return operations_.ask(update); });
    loop_.runPosted();
    presenter_->messageDone(pressed);
    return answer.get();
  }

  // Declared before operations_, so it is destroyed after it: the dialog service given to
  // operations_ was built on this loop's environment.
  dialog::testing::FakeLoop loop_;
  std::shared_ptr<dialog::testing::FakePresenter> presenter_ =
      std::make_shared<dialog::testing::FakePresenter>();
  UpdateOperations operations_;
};

TEST_F(UpdateQuestion, IsTheInformationalUpdateDialogWithItsTwoButtons) {
  ASSERT_TRUE(askAndPress(0).ok());
  ASSERT_EQ(presenter_->messages.size(), 1u);
  const dialog::MessagePresentation& shown = presenter_->messages[0];
  EXPECT_EQ(shown.title, "Update Halvex");
  EXPECT_EQ(shown.message,
            "Halvex 1.5.0 is ready to install (you have 1.4.0).\n\nHalvex will restart to finish.");
  EXPECT_EQ(shown.kind, dialog::MessageKind::Info);
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Install and restart", "Later"}));
  // An index into `labels`: 1 is "Later".
  EXPECT_EQ(shown.cancelling, 1u) << "Escape and the close button mean Later";
  EXPECT_EQ(shown.parent, std::nullopt) << "attached to the main window";
}

TEST_F(UpdateQuestion, OnlyTheConfirmingButtonInstalls) {
  struct Case {
    std::optional<std::size_t> pressed;
    bool install;
  };
  // Closing without a button is a plain "no", the same as index 1, and not an error.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{std::nullopt, false}}) {
    auto answer = askAndPress(c.pressed);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer, c.install) << (c.pressed ? std::to_string(*c.pressed) : "no button");
  }
}

TEST(UpdateOperationsWithoutServices, FailWithTheirTexts) {
  const UpdateOperations operations = programOperations({});
  auto checked = operations.check();
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().message, kUpdaterNotSetUp);
  auto asked = std::async(std::launch::async, [&] { return operations.ask(updater::Update{}); }).get();
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.error().message, kDialogsNotSetUp);
}

// The updater state exists here but is left as constructed, so the check fails with the updater's
// own text and not with kUpdaterNotSetUp.
TEST(UpdateOperationsWithoutEndpoints, FailTheCheckWithTheUpdatersText) {
  ProgramEnvironment environment;
  environment.updaterState = std::make_shared<updater::UpdaterState>();
  environment.currentVersion = *base::parseVersion("1.4.0");
  environment.executable = "/opt/Halvex/halvex";
  auto checked = programOperations(std::move(environment)).check();
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().message, "Updater does not have any endpoints set.");
}

}  // namespace
}  // namespace halvex::app::update
