/*
 * Checks the button-set model from wire form to answer, mostly through tables whose rows each hold
 * an input and its expected result. Rows pass through decoded(), so a row's set is built by the
 * real decoder before its labels and answers are compared. The refusal test calls decodeButtonSet
 * directly, since it needs the error. No dialog is opened: button presses are plain indexes.
 */
#include "services/dialog/message.h"

#include <gtest/gtest.h>

namespace halvex::dialog {
namespace {

using Json = nlohmann::json;
using Kind = DialogAnswer::Kind;

DialogAnswer custom(std::string label) {
  return {Kind::Custom, std::move(label)};
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function.
// After a failed decode the test goes on with the default set, a single Ok button.
ButtonSet decoded(const Json& wire) {
  auto buttons = decodeButtonSet(wire);
  EXPECT_TRUE(buttons) << wire << ": " << (buttons ? "" : buttons.error().message);
  return buttons ? *buttons : ButtonSet{};
}

// One row per button set: its wire form, the labels in order, and the answer of each button in turn,
// then of Escape (the cancelling button) and of no button at all.
struct ButtonRow {
  Json wire;
  std::vector<std::string> labels;
  // Entry i is the answer for button i, so this list must be as long as `labels`.
  std::vector<DialogAnswer> pressed;
  // Repeats the last entry of `pressed`, as cancelling presses the last button.
  DialogAnswer escape;
};

const std::vector<ButtonRow>& buttonRows() {
  // Json reads a braced list as an object when each element is a pair that starts with a text,
  // else as an array. So {{"OkCustom", "Go"}} is an object with one key, while the inner {"Install
  // and restart", "Later"} is a list of two labels.
  static const std::vector<ButtonRow> rows = {
      {"Ok", {"OK"}, {{Kind::Ok, ""}}, {Kind::Ok, ""}},
      {"OkCancel", {"OK", "Cancel"}, {{Kind::Ok, ""}, {Kind::Cancel, ""}}, {Kind::Cancel, ""}},
      {"YesNo", {"Yes", "No"}, {{Kind::Yes, ""}, {Kind::No, ""}}, {Kind::No, ""}},
      {"YesNoCancel",
       {"Yes", "No", "Cancel"},
       {{Kind::Yes, ""}, {Kind::No, ""}, {Kind::Cancel, ""}},
       {Kind::Cancel, ""}},
      {{{"OkCustom", "Go"}}, {"Go"}, {custom("Go")}, custom("Go")},
      {{{"OkCancelCustom", {"Install and restart", "Later"}}},
       {"Install and restart", "Later"},
       {custom("Install and restart"), custom("Later")},
       custom("Later")},
      {{{"YesNoCancelCustom", {"Keep", "Discard", "Back"}}},
       {"Keep", "Discard", "Back"},
       {custom("Keep"), custom("Discard"), custom("Back")},
       custom("Back")},
  };
  return rows;
}

TEST(ButtonSets, every_wire_form_gives_its_labels_in_order_and_each_button_its_answer) {
  for (const ButtonRow& row : buttonRows()) {
    SCOPED_TRACE(row.wire.dump());
    const ButtonSet buttons = decoded(row.wire);
    EXPECT_EQ(buttonLabels(buttons), row.labels);
    // Stops the test on unequal lengths, which would leave a button unchecked or test an index
    // past the set.
    ASSERT_EQ(row.pressed.size(), row.labels.size());
    for (std::size_t i = 0; i < row.pressed.size(); ++i)
      EXPECT_EQ(answerForButton(buttons, i), row.pressed[i]);
    EXPECT_EQ(answerForButton(buttons, cancellingButton(buttons)), row.escape);
    // No button, or one past the set, is a cancel.
    EXPECT_EQ(answerForButton(buttons, std::nullopt), (DialogAnswer{Kind::Cancel, ""}));
    // The size is the first index past the set: 2 for YesNo, where 0 and 1 are buttons.
    EXPECT_EQ(answerForButton(buttons, row.labels.size()), (DialogAnswer{Kind::Cancel, ""}));
  }
}

TEST(ButtonSets, the_default_is_one_ok_button) {
  // An empty ButtonSet holds the variant's first alternative, so this depends on Ok staying first
  // in the list.
  EXPECT_EQ(buttonLabels(ButtonSet{}), std::vector<std::string>{"OK"});
}

TEST(ButtonSets, malformed_wire_forms_are_refused_with_the_decoder_message) {
  // The cases follow the decoder's checks: name, type, number of keys, then labels. "OK" fails
  // because names are case-sensitive. The last case has the right length, 3, and fails only at its
  // third label.
  const std::vector<std::pair<Json, std::string>> cases = {
      {"OK",
       "unknown variant `OK`, expected one of `Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, `OkCustom`, "
       "`OkCancelCustom`, `YesNoCancelCustom`"},
      {{{"Custom", "x"}},
       "unknown variant `Custom`, expected one of `Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, `OkCustom`, "
       "`OkCancelCustom`, `YesNoCancelCustom`"},
      {5, "invalid type: integer `5`, expected a button set"},
      {Json::object(), "invalid type: map, expected a map with a single key"},
      {{{"OkCustom", "a"}, {"YesNo", "b"}}, "invalid type: map, expected a map with a single key"},
      {{{"OkCustom", {"a"}}}, "invalid type: sequence, expected a string"},
      {{{"OkCancelCustom", {"a"}}}, "invalid length 1, expected a tuple of size 2"},
      {{{"OkCancelCustom", "a"}}, "invalid type: string \"a\", expected a tuple of size 2"},
      {{{"YesNoCancelCustom", {"a", "b", 3}}}, "invalid type: integer `3`, expected a string"},
  };
  for (const auto& [wire, message] : cases) {
    auto buttons = decodeButtonSet(wire);
    // Has to stop here on a success, because the next line reads the error.
    ASSERT_FALSE(buttons) << wire;
    EXPECT_EQ(buttons.error().message, message) << wire;
  }
}

TEST(Answers, wire_texts_are_the_four_words_or_the_custom_label) {
  EXPECT_EQ(answerText({Kind::Yes, ""}), "Yes");
  EXPECT_EQ(answerText({Kind::No, ""}), "No");
  EXPECT_EQ(answerText({Kind::Ok, ""}), "Ok");
  EXPECT_EQ(answerText({Kind::Cancel, ""}), "Cancel");
  EXPECT_EQ(answerText(custom("Install and restart")), "Install and restart");
}

TEST(Answers, boolean_answer_is_true_for_the_confirming_button_only) {
  struct Case {
    Json wire;
    DialogAnswer answer;
    bool expected;
  };
  // Answers are written by hand and not taken from answerForButton, so some pairs are ones it
  // never returns, such as Kind::Ok for OkCustom. That one is true because the kind is judged
  // before the set is looked at.
  const std::vector<Case> cases = {
      {"OkCancel", {Kind::Ok, ""}, true},
      {"OkCancel", {Kind::Cancel, ""}, false},
      {"YesNo", {Kind::Yes, ""}, true},
      {"YesNo", {Kind::No, ""}, false},
      {"YesNoCancel", {Kind::Cancel, ""}, false},
      // A set without custom labels: only the label "Ok" counts.
      {"YesNo", custom("Ok"), true},
      {"YesNo", custom("Yes"), false},
      {{{"OkCancelCustom", {"Install and restart", "Later"}}}, custom("Install and restart"), true},
      {{{"OkCancelCustom", {"Install and restart", "Later"}}}, custom("Later"), false},
      {{{"OkCancelCustom", {"Install and restart", "Later"}}}, custom("Ok"), false},
      {{{"OkCancelCustom", {"Install and restart", "Later"}}}, {Kind::Cancel, ""}, false},
      {{{"YesNoCancelCustom", {"Keep", "Discard", "Back"}}}, custom("Keep"), true},
      {{{"YesNoCancelCustom", {"Keep", "Discard", "Back"}}}, custom("Discard"), false},
      {{{"OkCustom", "Go"}}, custom("Go"), true},
      {{{"OkCustom", "Go"}}, {Kind::Ok, ""}, true},
  };
  for (const Case& c : cases) {
    // Prints the wire form and answer, since the loop has no other trace of which case failed.
    EXPECT_EQ(booleanAnswer(decoded(c.wire), c.answer), c.expected) << c.wire << " " << answerText(c.answer);
  }
}

// The whole text must match once lowered: " warning" keeps its leading space and so means info, as
// does the empty text.
TEST(MessageKinds, warning_and_error_in_any_case_and_everything_else_is_info) {
  EXPECT_EQ(kindFromText("warning"), MessageKind::Warning);
  EXPECT_EQ(kindFromText("WARNING"), MessageKind::Warning);
  EXPECT_EQ(kindFromText("Error"), MessageKind::Error);
  EXPECT_EQ(kindFromText("info"), MessageKind::Info);
  EXPECT_EQ(kindFromText("critical"), MessageKind::Info);
  EXPECT_EQ(kindFromText(" warning"), MessageKind::Info);
  EXPECT_EQ(kindFromText(""), MessageKind::Info);
}

}  // namespace
}  // namespace halvex::dialog
