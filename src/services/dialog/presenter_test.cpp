/*
 * Checks the fallback order for the owning window and the button indexes that the keys press.
 */
#include "services/dialog/presenter.h"

#include <gtest/gtest.h>

namespace halvex::dialog {
namespace {

TEST(AttachTarget, the_parent_then_the_active_window_then_the_first_then_none) {
  // The active window stands second, so a result of 1 can come only from the active rule and 0
  // only from the first-window rule.
  const std::vector<OpenWindow> windows = {{"tools", false}, {"main", true}, {"about", false}};
  EXPECT_EQ(attachTarget(std::string("about"), windows), 2u);
  EXPECT_EQ(attachTarget(std::string("gone"), windows), 1u);
  EXPECT_EQ(attachTarget(std::nullopt, windows), 1u);
  EXPECT_EQ(attachTarget(std::nullopt, {{"tools", false}, {"main", false}}), 0u);
  // A named parent does not help when the list is empty: every search fails and the result holds
  // no value.
  EXPECT_EQ(attachTarget(std::string("main"), {}), std::nullopt);
}

TEST(Presentation, return_presses_the_first_button_and_escape_the_last_or_the_only_one) {
  MessageRequest request;
  request.message = "Discard the draft?";
  request.title = "Halvex";
  request.kind = MessageKind::Warning;
  request.buttons = YesNoCancelCustom{"Keep", "Discard", "Back"};
  request.parent = "main";
  const MessagePresentation three = presentationFor(request);
  EXPECT_EQ(three.labels, (std::vector<std::string>{"Keep", "Discard", "Back"}));
  EXPECT_EQ(three.cancelling, 2u);
  EXPECT_EQ(three.title, "Halvex");
  EXPECT_EQ(three.message, "Discard the draft?");
  EXPECT_EQ(three.kind, MessageKind::Warning);
  EXPECT_EQ(three.parent, "main");

  // The same request is reused with one button, so index 0 is now both the first and the
  // cancelling one.
  request.buttons = Ok{};
  const MessagePresentation one = presentationFor(request);
  EXPECT_EQ(one.labels, std::vector<std::string>{"OK"});
  EXPECT_EQ(one.cancelling, 0u);
}

}  // namespace
}  // namespace halvex::dialog
