/*
 * Runs window commands through the row table that the service also binds, against a fake window
 * instead of a native one. The fixture's findWindow hands out the fake for the label "main", and
 * call() sends a request from that window and returns its answer as JSON. The tests then compare
 * both sides: the answer the page gets, and what the fake recorded, so a refused call must also
 * leave no trace there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ipc/call_command_for_tests.h"
#include "services/window/command_table.h"

namespace halvex::window {
namespace {

using ipc::Json;

// A window that records what the commands ask of it.
class FakeControls final : public host::WindowControls {
 public:
  std::string title() const override { return title_; }
  void setTitle(const std::string& title) override { title_ = title; }
  double scaleFactor() const override { return 2; }
  // Inner and outer geometry differ on purpose, so a command wired to the wrong getter shows up in
  // the comparison: outer height 1776 against inner 1720.
  host::PhysicalSize innerSize() const override { return {2720, 1720}; }
  host::PhysicalSize outerSize() const override { return {2720, 1776}; }
  bool knowsPositions() const override { return knowsPositions_; }
  host::PhysicalPosition innerPosition() const override { return {10, 56}; }
  host::PhysicalPosition outerPosition() const override { return {10, 0}; }
  host::Theme theme() const override { return host::Theme::Dark; }
  bool is(State state) const override {
    // Recorded before answering, because eleven of the twelve queries tested answer false, and the
    // answer alone could not tell them apart.
    asked.push_back(static_cast<int>(state));
    return state == State::Visible;
  }
  void set(Setting setting, bool on) override { settings.emplace_back(static_cast<int>(setting), on); }
  void perform(Action action) override { actions.push_back(static_cast<int>(action)); }
  void setSize(host::Dimensions size) override { sizes.push_back(size); }
  void setMinSize(std::optional<host::Dimensions> size) override { minSizes.push_back(size); }
  void setMaxSize(std::optional<host::Dimensions> size) override { maxSizes.push_back(size); }
  void setPosition(host::Dimensions position) override { positions.push_back(position); }

  std::string title_ = "Halvex";
  bool knowsPositions_ = true;
  mutable std::vector<int> asked;
  std::vector<std::pair<int, bool>> settings;
  std::vector<int> actions;
  std::vector<host::Dimensions> sizes;
  // An entry of nullopt is a call that lifts the limit; an empty vector means no call came.
  std::vector<std::optional<host::Dimensions>> minSizes;
  std::vector<std::optional<host::Dimensions>> maxSizes;
  std::vector<host::Dimensions> positions;
};

class WindowCommands : public ::testing::Test {
 protected:
  // table_ shares state_, and findWindow captures this, so the table must not be called after the
  // fixture is gone.
  WindowCommands() {
    state_->findWindow = [this](std::string_view label) -> host::WindowControls* {
      // A label other than "main" gives nullptr, which the commands answer with "window not
      // found".
      return label == "main" ? &window_ : nullptr;
    };
    state_->windowLabels = [] { return std::vector<std::string>{"main"}; };
    table_ = services::bindCommands(commandRows(), state_);
  }

  // The answer of one call from the window "main": the result, or {"error": text}.
  Json call(const std::string& command, Json args = Json::object()) {
    ipc::Request request = ipc::testing::pageCall("window", command, std::move(args));
    // A command without a label acts on this calling window, so it must be one that findWindow
    // knows.
    request.windowLabel = "main";
    request.webviewLabel = "main";
    return ipc::testing::callNow(table_, std::move(request));
  }

  FakeControls window_;
  std::shared_ptr<CommandState> state_ = std::make_shared<CommandState>();
  ipc::CommandTable table_;
};

TEST_F(WindowCommands, queries_answer_in_the_page_s_shapes_for_the_named_or_the_calling_window) {
  EXPECT_EQ(call("title", {{"label", "main"}}), "Halvex");
  EXPECT_EQ(call("title"), "Halvex");  // the drag-region script names no window
  EXPECT_EQ(call("title", {{"label", "settings"}}), (Json{{"error", "window not found"}}));
  EXPECT_EQ(call("inner_size"), (Json{{"width", 2720}, {"height", 1720}}));
  EXPECT_EQ(call("outer_size"), (Json{{"width", 2720}, {"height", 1776}}));
  EXPECT_EQ(call("inner_position"), (Json{{"x", 10}, {"y", 56}}));
  EXPECT_EQ(call("outer_position"), (Json{{"x", 10}, {"y", 0}}));
  EXPECT_EQ(call("scale_factor"), 2.0);
  EXPECT_EQ(call("theme"), "dark");
  EXPECT_EQ(call("get_all_windows"), (Json{"main"}));
}

TEST_F(WindowCommands, where_the_window_cannot_know_its_position_the_position_commands_are_not_offered) {
  // Each answer is the one for a window that knows its position; the error for the other round is
  // built from the command name below.
  const std::pair<const char*, Json> cases[] = {
      {"inner_position", Json{{"x", 10}, {"y", 56}}},
      {"outer_position", Json{{"x", 10}, {"y", 0}}},
      {"set_position", nullptr},
      {"center", nullptr},
  };
  const Json position = {{"Physical", {{"x", 5}, {"y", 6}}}};
  for (bool known : {true, false}) {
    // The same table serves both rounds, so the commands have to ask the window at call time, not
    // when the table is bound.
    window_.knowsPositions_ = known;
    for (const auto& [command, answer] : cases) {
      const Json args = std::string(command) == "set_position" ? Json{{"value", position}} : Json::object();
      const Json expected =
          known ? answer : Json{{"error", std::string("Command ") + command + " not found"}};
      EXPECT_EQ(call(command, args), expected) << command << (known ? " known" : " unknown");
    }
  }
  // Only the calls made while the position was known reached the window.
  EXPECT_EQ(window_.positions.size(), 1u);
  // center ran twice but is recorded once, from the first round.
  EXPECT_EQ(window_.actions, std::vector<int>{static_cast<int>(host::WindowControls::Action::Center)});
}

TEST_F(WindowCommands, each_is_query_asks_for_its_own_state) {
  using S = host::WindowControls::State;
  const std::pair<const char*, S> cases[] = {
      {"is_fullscreen", S::Fullscreen},   {"is_minimized", S::Minimized},
      {"is_maximized", S::Maximized},     {"is_focused", S::Focused},
      {"is_decorated", S::Decorated},     {"is_resizable", S::Resizable},
      {"is_maximizable", S::Maximizable}, {"is_minimizable", S::Minimizable},
      {"is_closable", S::Closable},       {"is_visible", S::Visible},
      {"is_enabled", S::Enabled},         {"is_always_on_top", S::AlwaysOnTop},
  };
  for (const auto& [command, state] : cases) {
    // Cleared for each row, so the comparison below also catches a query that asks for two states
    // or none.
    window_.asked.clear();
    // The fake is visible and nothing else, so is_visible is the one row expecting true.
    EXPECT_EQ(call(command, {{"label", "main"}}), state == S::Visible) << command;
    EXPECT_EQ(window_.asked, std::vector<int>{static_cast<int>(state)}) << command;
  }
}

TEST_F(WindowCommands, setters_and_actions_reach_the_window_and_bad_values_are_refused) {
  using Set = host::WindowControls::Setting;
  using Act = host::WindowControls::Action;
  EXPECT_EQ(call("set_resizable", {{"label", "main"}, {"value", false}}), nullptr);
  EXPECT_EQ(call("set_always_on_top", {{"label", "main"}, {"value", true}}), nullptr);
  // A string is not converted to a boolean, and the refused call must not reach the window: the
  // settings below hold two entries from four setter calls.
  EXPECT_EQ(call("set_resizable", {{"label", "main"}, {"value", "yes"}}),
            (Json{{"error",
                   "invalid args `value` for command `set_resizable`: invalid type: string \"yes\", "
                   "expected a boolean"}}));
  // An absent value has its own error, apart from that of a value of the wrong type.
  EXPECT_EQ(call("set_closable", {{"label", "main"}}),
            (Json{{"error", "command set_closable missing required key value"}}));
  EXPECT_EQ(window_.settings,
            (std::vector<std::pair<int, bool>>{{static_cast<int>(Set::Resizable), false},
                                               {static_cast<int>(Set::AlwaysOnTop), true}}));

  // The answers are ignored here; the recorded order shows which action each command performs.
  // close maps to RequestClose, not to Destroy.
  for (const char* command : {"close", "destroy", "internal_toggle_maximize", "set_focus"}) call(command);
  EXPECT_EQ(window_.actions,
            (std::vector<int>{static_cast<int>(Act::RequestClose), static_cast<int>(Act::Destroy),
                              static_cast<int>(Act::ToggleMaximize), static_cast<int>(Act::Focus)}));

  EXPECT_EQ(call("set_title", {{"value", "Renamed"}}), nullptr);
  EXPECT_EQ(window_.title_, "Renamed");
}

TEST_F(WindowCommands, sizes_and_positions_are_logical_or_physical_and_limits_may_be_lifted) {
  // 900 is a JSON integer and 700.5 a fraction; both must arrive with their value unchanged.
  EXPECT_EQ(call("set_size", {{"value", {{"Logical", {{"width", 900}, {"height", 700.5}}}}}}), nullptr);
  EXPECT_EQ(call("set_position", {{"value", {{"Physical", {{"x", -20}, {"y", 40}}}}}}), nullptr);
  EXPECT_EQ(call("set_min_size", {{"value", nullptr}}), nullptr);
  EXPECT_EQ(call("set_max_size", {{"value", {{"Physical", {{"width", 3000}, {"height", 2000}}}}}}), nullptr);
  ASSERT_EQ(window_.sizes.size(), 1u);
  EXPECT_EQ(window_.sizes[0].first, 900);
  EXPECT_EQ(window_.sizes[0].second, 700.5);
  EXPECT_FALSE(window_.sizes[0].physical);
  ASSERT_EQ(window_.positions.size(), 1u);
  EXPECT_EQ(window_.positions[0].first, -20);
  EXPECT_TRUE(window_.positions[0].physical);
  EXPECT_EQ(window_.minSizes, (std::vector<std::optional<host::Dimensions>>{std::nullopt}));
  ASSERT_EQ(window_.maxSizes.size(), 1u);
  EXPECT_TRUE(window_.maxSizes[0]->physical);

  // Each row fails at a different check of the decoder: the variant name, a missing field, a
  // field's type, and the one-key wrapper, where two bare fields make a map of size 2.
  const std::pair<Json, std::string> refused[] = {
      {Json{{"Huge", {{"width", 1}, {"height", 1}}}},
       "unknown variant `Huge`, expected `Physical` or `Logical`"},
      {Json{{"Logical", {{"width", 1}}}}, "missing field `height`"},
      {Json{{"Logical", {{"width", "1"}, {"height", 1}}}}, "invalid type: string \"1\", expected f64"},
      {Json{{"width", 1}, {"height", 1}}, "invalid type: map, expected enum Size"},
  };
  for (const auto& [value, message] : refused) {
    EXPECT_EQ(call("set_size", {{"value", value}}),
              (Json{{"error", "invalid args `value` for command `set_size`: " + message}}))
        << value;
  }
  // Still the one size set at the top, so none of the four refusals reached the window.
  EXPECT_EQ(window_.sizes.size(), 1u);
}

TEST_F(WindowCommands, commands_this_host_does_not_offer_have_no_handler) {
  for (const char* command : {"create", "available_monitors", "start_dragging", "set_icon", "set_effects"}) {
    EXPECT_EQ(table_.find(command), nullptr) << command;
  }
}

}  // namespace
}  // namespace halvex::window
