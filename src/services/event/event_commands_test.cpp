/*
 * Drives the event commands and the native emit operations against two fake web views that share
 * one registry, and checks which view is sent which listener ids. A typical test registers with
 * `listen`, drains the queued listen scripts with `deliveries`, emits, and compares the next
 * `deliveries` with text built by `ids`. The fakes hold posted scripts until `runPosted`, so
 * `scripts()` shows a script only after that call. The last test leaves the fixture aside and sets
 * up the service record itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ipc/call_command_for_tests.h"
#include "ipc/fake_webview_for_tests.h"
#include "ipc/page_port.h"
#include "services/event/command_table.h"
#include "services/event/event_service.h"

namespace halvex::event {
namespace {

using ipc::Json;
using ipc::testing::FakeWebView;

// The page's event commands and the native emits, against fake web views that record what they evaluate.
class EventCommands : public ::testing::Test {
 protected:
  // The commands are bound to the same Events object the tests emit through, so a listener added
  // by a page call is seen by native emits and the other way round.
  EventCommands() {
    state_->events = events_;
    table_ = services::bindCommands(commandRows(), state_);
  }

  // The answer of one call from `view`: the result, or {"error": text}.
  Json call(const std::shared_ptr<FakeWebView>& view, const std::string& command, Json args) {
    ipc::Request request = ipc::testing::pageCall("event", command, std::move(args));
    // The labels are what the handlers file listeners under, so they must come from the view that
    // makes the call.
    request.webviewLabel = view->label();
    request.windowLabel = view->windowLabel();
    request.webview = view;
    return ipc::testing::callNow(table_, std::move(request));
  }

  // Registers a listener through the real command and returns its id. A refused call fails the
  // test but returns 0 instead of throwing on the error object; `ASSERT_` macros cannot be used in
  // a function that returns a value.
  std::uint32_t listen(const std::shared_ptr<FakeWebView>& view, const std::string& event, Json target,
                       std::uint32_t handler = 77) {
    Json id = call(view, "listen", {{"event", event}, {"target", std::move(target)}, {"handler", handler}});
    EXPECT_TRUE(id.is_number_unsigned()) << id;
    return id.is_number_unsigned() ? id.get<std::uint32_t>() : 0;
  }

  // The delivery scripts `view` evaluated since the last call, as (event, payload, ids) text.
  static std::vector<std::string> deliveries(const std::shared_ptr<FakeWebView>& view) {
    // Posted scripts are not recorded until they run, so the queue is run first.
    view->runPosted();
    std::vector<std::string> out;
    // The whole script must match, so listen scripts are passed over. The three groups are the
    // event name, the payload and the id list, which give a line such as `saved {"n":1} [4,5]`.
    static const std::regex delivery(
        R"(^\(function \(\) \{ const fn = window\['__internal_unstable_listeners_function_id__'\]; )"
        R"(fn && fn\(\{event: '(.*)', payload: (.*)\}, (\[[0-9,]*\])\) \}\)\(\)$)");
    for (const std::string& script : view->scripts()) {
      std::smatch m;
      if (std::regex_match(script, m, delivery))
        out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    }
    // Clearing here is what lets the next call report only newer scripts; many tests call this
    // just to discard what `listen` posted.
    view->clearScripts();
    return out;
  }

  // Writes ids the way a delivery script lists them, without spaces: 3 and 7 give `[3,7]`. A text
  // longer than the opening bracket already holds an id and so needs a comma.
  static std::string ids(std::initializer_list<std::uint32_t> list) {
    std::string text = "[";
    for (std::uint32_t id : list) text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "]";
  }

  // Discards scripts that a test left queued, so none is run once the test has ended.
  void TearDown() override {
    main_->dropPosted();
    other_->dropPosted();
  }

  // Must stay above `events_`, whose initialiser uses it: members are initialised in the order
  // they are declared.
  std::shared_ptr<ListenerRegistry> registry_ = std::make_shared<ListenerRegistry>();
  std::shared_ptr<Events> events_ = std::make_shared<Events>(registry_);
  std::shared_ptr<CommandState> state_ = std::make_shared<CommandState>();
  ipc::CommandTable table_;
  // The view's own label differs from its window's: the registry counts its listeners under
  // "content", while the targets below say "main".
  std::shared_ptr<FakeWebView> main_ =
      std::make_shared<FakeWebView>("https://work.example/app", "content", "main");
  std::shared_ptr<FakeWebView> other_ =
      std::make_shared<FakeWebView>("https://work.example/app", "side", "other");
  // The three targets differ in reach: the first hears every emission of its event, the other two
  // only those whose audience fits their kind and label.
  const Json any_ = {{"kind", "Any"}};
  const Json mainWindow_ = {{"kind", "Window"}, {"label", "main"}};
  const Json mainWebview_ = {{"kind", "Webview"}, {"label", "main"}};
};

TEST_F(EventCommands, listen_answers_ids_from_one_counter_and_defines_the_page_record_with_its_target) {
  const std::uint32_t first = listen(main_, "bridge://resize", mainWindow_, 41);
  const std::uint32_t second = listen(other_, "saved", any_, 42);
  // The two listeners sit in different web views, so consecutive ids show a shared counter. The
  // check is relative because other tests draw from the same counter.
  EXPECT_EQ(second, first + 1);
  main_->runPosted();
  // One listen call posts one script, which both creates the page's record and adds the listener
  // to it.
  ASSERT_EQ(main_->scripts().size(), 1u);
  const std::string script = main_->scripts().front();
  EXPECT_NE(script.find("Object.defineProperty(window, '__internal_unstable_listeners_object_id__', "
                        "{ value: Object.create(null) })"),
            std::string::npos)
      << script;
  // The target appears as a plain object literal and the handler as the number passed in, 41. The
  // property is configurable, so the page can delete it later.
  EXPECT_NE(script.find("Object.defineProperty(window['__internal_unstable_listeners_object_id__']['bridge://"
                        "resize'], " +
                        std::to_string(first) +
                        R"(, { value: { target: {"kind":"Window","label":"main"}, handlerId: 41 }, )"
                        "configurable: true })"),
            std::string::npos)
      << script;
  EXPECT_EQ(registry_->count("content"), 1u);
  EXPECT_EQ(registry_->count("side"), 1u);
}

// Both views listen to "saved" with different targets, so each emission below shows by its ids
// which of them its audience covers.
TEST_F(EventCommands, one_emission_sends_one_script_per_web_view_with_every_id_it_reaches) {
  const auto a = listen(main_, "saved", any_);
  const auto b = listen(main_, "saved", mainWebview_);
  // This listener's id must be absent from the lists below, since its event name differs.
  listen(main_, "other-name", any_);
  const auto c = listen(other_, "saved", {{"kind", "Window"}, {"label", "other"}});
  deliveries(main_);
  deliveries(other_);

  EXPECT_EQ(call(main_, "emit", {{"event", "saved"}, {"payload", {{"n", 1}}}}), nullptr);
  // Two listeners in one view share a single script, with their ids in the order they were
  // registered.
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{"saved {\"n\":1} " + ids({a, b})});
  EXPECT_EQ(deliveries(other_), std::vector<std::string>{"saved {\"n\":1} " + ids({c})});

  // emit_to a web view: the "Any" listener and the web view's own; the window listener elsewhere is left out.
  EXPECT_EQ(call(other_, "emit_to", {{"target", mainWebview_}, {"event", "saved"}}), nullptr);
  // No payload was passed, so the page is given null.
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{"saved null " + ids({a, b})});
  EXPECT_EQ(deliveries(other_), std::vector<std::string>{});

  // A window listener of "main" receives no emit_to of the web view "main", but an AnyLabel one.
  const auto w = listen(main_, "moved", mainWindow_);
  deliveries(main_);
  call(main_, "emit_to", {{"target", mainWebview_}, {"event", "moved"}});
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{});
  call(main_, "emit_to", {{"target", {{"kind", "AnyLabel"}, {"label", "main"}}}, {"event", "moved"}});
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{"moved null " + ids({w})});

  // No listener of the name: nothing is evaluated anywhere.
  call(main_, "emit", {{"event", "nobody-listens"}});
  // A count of zero is stricter than an empty `deliveries`: no script of any form was even posted.
  EXPECT_EQ(main_->runPosted(), 0);
  EXPECT_EQ(other_->runPosted(), 0);
}

// Of two listeners on "saved", one is removed properly and two further calls miss, so a single id
// must remain.
TEST_F(EventCommands, unlisten_removes_one_id_and_an_unknown_id_is_no_error) {
  const auto a = listen(main_, "saved", any_);
  const auto b = listen(main_, "saved", any_);
  EXPECT_EQ(call(main_, "unlisten", {{"event", "saved"}, {"eventId", a}}), nullptr);
  EXPECT_EQ(call(main_, "unlisten", {{"event", "saved"}, {"eventId", 999999}}), nullptr);
  // The id is real but filed under "saved", so naming another event leaves it in place.
  EXPECT_EQ(call(main_, "unlisten", {{"event", "never"}, {"eventId", b}}), nullptr);
  deliveries(main_);
  call(main_, "emit", {{"event", "saved"}});
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{"saved null " + ids({b})});
}

// Each row breaks one argument and gives the exact text the page receives, from the event name
// rule to missing keys and a number outside the range.
TEST_F(EventCommands, bad_arguments_fail_with_the_argument_error_and_record_nothing) {
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  const std::string rule = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  const Case cases[] = {
      {"listen",
       {{"event", "a b"}, {"target", any_}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + rule},
      {"listen",
       {{"event", "ok"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"listen", {{"event", "ok"}, {"target", any_}}, "command listen missing required key handler"},
      {"listen",
       {{"event", "ok"}, {"target", any_}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"unlisten",
       {{"event", "a'b"}, {"eventId", 1}},
       "invalid args `event` for command `unlisten`: " + rule},
      {"emit", {{"event", "a\nb"}}, "invalid args `event` for command `emit`: " + rule},
      {"emit_to",
       {{"target", {{"kind", "Nobody"}}}, {"event", "ok"}},
       "invalid args `target` for command `emit_to`: unknown variant `Nobody`, expected one of `Any`, "
       "`AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"emit_to", {{"event", "ok"}}, "command emit_to missing required key target"},
  };
  // A rejection comes back from `call` as an object with an `error` key, so the whole answer can
  // be compared at once.
  for (const Case& c : cases) {
    EXPECT_EQ(call(main_, c.command, c.args), (Json{{"error", c.error}})) << c.command << " " << c.args;
  }
  EXPECT_EQ(registry_->count("content"), 0u);
  // Arguments are decoded before the listen script is sent, so refused calls leave the queue
  // empty.
  EXPECT_EQ(main_->runPosted(), 0);
}

// Four listeners in one view differ only in target kind, so the id list of each emission shows
// which kinds it reaches.
TEST_F(EventCommands, native_emits_follow_the_window_and_web_view_rules_and_refuse_bad_names) {
  const auto any = listen(main_, "bridge://drag-drop", any_);
  const auto view = listen(main_, "bridge://drag-drop", mainWebview_);
  const auto win = listen(main_, "bridge://drag-drop", mainWindow_);
  const auto both = listen(main_, "bridge://drag-drop", {{"kind", "WebviewWindow"}, {"label", "main"}});
  deliveries(main_);

  // A web view emission reaches the "Any", "Webview" and "WebviewWindow" listeners and passes over
  // the "Window" one.
  ASSERT_TRUE(events_->emitToWebview("main", "bridge://drag-drop", {{"paths", {"/tmp/a"}}}));
  EXPECT_EQ(deliveries(main_),
            std::vector<std::string>{R"(bridge://drag-drop {"paths":["/tmp/a"]} )" + ids({any, view, both})});
  // With a window as the audience the roles swap: the "Window" listener is reached and the
  // "Webview" one is not.
  ASSERT_TRUE(events_->emitToWindow("main", "bridge://drag-drop"));
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{"bridge://drag-drop null " + ids({any, win, both})});
  ASSERT_TRUE(events_->emit("bridge://drag-drop", 5));
  EXPECT_EQ(deliveries(main_),
            std::vector<std::string>{"bridge://drag-drop 5 " + ids({any, view, win, both})});

  // These names fail on a space, a quote and angle brackets; the slash in the last one is allowed.
  // The error ends with the refused name.
  for (const char* bad : {"a b", "x'", "</script>"}) {
    auto refused = events_->emitToWindow("main", bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message,
              std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names: ") + bad);
  }
  EXPECT_FALSE(events_->emit("a b"));
  EXPECT_FALSE(events_->emitTo(ListenerTarget::any(), "a b"));
  // The queue was emptied by the last `deliveries`, so zero shows that none of the refused
  // emissions posted a script.
  EXPECT_EQ(main_->runPosted(), 0);
}

// Adds listeners one by one, from targets that must not hold the close to those that must, so each
// check tests the newest listener while the older ones stay registered.
TEST_F(EventCommands, close_requests_are_held_only_by_a_listener_of_that_window) {
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
  // A listener for every target does not hold the close: the page did not ask for this window's requests.
  listen(main_, "bridge://close-requested", any_);
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
  listen(main_, "bridge://close-requested", mainWebview_);
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
  // The listener lives in the view of "main" but names the window "other"; the target's label
  // decides, not where the listener runs.
  listen(main_, "bridge://close-requested", {{"kind", "Window"}, {"label", "other"}});
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
  const auto held = listen(main_, "bridge://close-requested", mainWindow_);
  EXPECT_TRUE(events_->closeRequestsHeld("main"));
  // The three listeners that never held the close are still registered here, so the answer drops
  // back to false through this one removal.
  call(main_, "unlisten", {{"event", "bridge://close-requested"}, {"eventId", held}});
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
  // A "WebviewWindow" target counts as the window too, so it holds the close just as a "Window"
  // target does.
  listen(main_, "bridge://close-requested", {{"kind", "WebviewWindow"}, {"label", "main"}});
  EXPECT_TRUE(events_->closeRequestsHeld("main"));
  // Forgetting goes by the web view's own label, "content", and drops its listeners together, the
  // holding one included.
  registry_->forgetWebView("content");
  EXPECT_FALSE(events_->closeRequestsHeld("main"));
}

TEST_F(EventCommands, a_forgotten_web_view_receives_nothing_and_a_replaced_page_cannot_record) {
  listen(main_, "saved", any_);
  listen(other_, "saved", any_);
  // Drops only the first view's listeners; the other view keeps its own and still gets the
  // emission.
  registry_->forgetWebView("content");
  deliveries(main_);
  deliveries(other_);
  ASSERT_TRUE(events_->emit("saved"));
  EXPECT_EQ(deliveries(main_), std::vector<std::string>{});
  EXPECT_EQ(deliveries(other_).size(), 1u);

  // A call bound to a page that has since been replaced gets its id, but the new page hears nothing of it.
  ipc::Request request;
  request.command = "plugin:event|listen";
  request.shortCommand = "listen";
  request.body = Json{{"event", "saved"}, {"target", any_}, {"handler", 3}};
  request.webviewLabel = "main";
  // The port takes the page that is current now, so it has to be made before `commit` replaces
  // that page. The handler then finds the two pages unequal and skips the registry.
  request.webview = std::make_shared<ipc::PagePort>(main_, main_->currentPage());
  main_->commit("https://work.example/app");
  // Stays empty if the handler never answers, which the assertion below tells apart from an answer
  // of the wrong kind.
  std::optional<ipc::Answer> answer;
  (*table_.find("listen"))(std::move(request),
                           ipc::Responder("listen", [&](ipc::Answer a) { answer = std::move(a); }));
  ASSERT_TRUE(answer && answer->kind == ipc::Answer::Kind::JsonValue);
  EXPECT_EQ(registry_->count("content"), 0u);
  EXPECT_EQ(main_->runPosted(), 1);  // the listen script, which the port then drops
  EXPECT_TRUE(main_->scripts().empty());
}

// Four threads each emit 100 times and take 100 ids, so 400 deliveries and 400 different ids are
// expected. The order of the deliveries is left open.
TEST_F(EventCommands, emissions_from_many_threads_all_arrive_and_ids_stay_unique) {
  listen(main_, "tick", any_);
  deliveries(main_);
  std::vector<std::thread> threads;
  threads.reserve(4);
  std::vector<std::uint32_t> taken(400);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(events_->emit("tick", i));
        // Each thread writes only its own block of 100 slots, so the vector needs no lock: thread
        // 2 at step 5 writes slot 205.
        taken[static_cast<std::size_t>(t) * 100 + static_cast<std::size_t>(i)] = takeEventId();
      }
    });
  }
  // Joining first makes the threads' writes to `taken` visible here and ensures that no emission
  // is still under way.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(deliveries(main_).size(), 400u);
  // Sorting puts equal ids side by side, so finding no equal neighbours means there are no
  // duplicates.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
}

TEST(EventService, registers_as_event_with_its_four_commands_and_keeps_its_native_operations) {
  services::ServiceRecord record = serviceRecord();
  EXPECT_EQ(record.name, "event");
  EXPECT_FALSE(record.pageScript.has_value());
  for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
    EXPECT_NE(record.commands.find(command), nullptr) << command;
  }
  services::StateStore store;
  // Only the store is filled in, as it is where `setup` must leave the Events object that native
  // code looks up.
  services::ServiceContext context{
      .spawn = {}, .postToMainThread = {}, .config = nullptr, .package = {}, .scope = {}, .state = store};
  ASSERT_TRUE(record.setup(context));
  EXPECT_NE(store.state<Events>(), nullptr);
}

}  // namespace
}  // namespace halvex::event
