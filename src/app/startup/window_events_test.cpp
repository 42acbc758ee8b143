/*
 * Drives the window hooks by hand and checks the scripts that a fake web view receives. The
 * fixture puts listeners straight into the registry that the hooks' event service shares, so no
 * page or command call is involved. A test registers listeners, fires hooks, then calls
 * delivered(), which runs the posted work and returns the events in order. That call also clears
 * the scripts, so successive checks within one test do not see each other's events.
 */
#include "app/startup/window_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ipc/fake_webview_for_tests.h"

namespace halvex::app {
namespace {

using event::ListenerTarget;

// The hooks of the window "main", with page listeners registered straight in the registry.
class WindowEventHooks : public ::testing::Test {
 protected:
  // Each listener is stored under the web view "main"; `target` decides which emissions it
  // matches, so one view can stand for window, web view and untargeted listeners.
  void listen(const std::string& name, ListenerTarget target) {
    registry_->add("main", view_, name, {event::takeEventId(), std::move(target)});
  }

  // The delivery scripts the page received since the last call, each cut to "{event, payload}".
  std::vector<std::string> delivered() {
    // Emissions are posted to the view rather than run at once, so without this call the script
    // list would miss them.
    view_->runPosted();
    std::vector<std::string> out;
    for (const std::string& script : view_->scripts()) {
      // For "fn({a}, [1])" start is 0 and end is 5, so substr(3, 3) gives "{a}" with both braces.
      // The end is searched from the back, so that the same characters inside a payload do not cut
      // it short. Scripts without both marks are skipped.
      const auto start = script.find("fn({");
      const auto end = script.rfind("}, [");
      if (start != std::string::npos && end != std::string::npos)
        out.push_back(script.substr(start + 3, end - start - 2));
    }
    view_->clearScripts();
    return out;
  }

  // A test may emit without calling delivered(), as the one for destroyed windows does, and so end
  // with work still posted on the view.
  void TearDown() override { view_->dropPosted(); }

  std::shared_ptr<event::ListenerRegistry> registry_ = std::make_shared<event::ListenerRegistry>();
  // A window's hooks serve the one web view that carries the window's label.
  std::shared_ptr<ipc::testing::FakeWebView> view_ =
      std::make_shared<ipc::testing::FakeWebView>("https://work.example/app", "main", "main");
  // Must stay declared after registry_: members are initialized in declaration order, and this
  // initializer reads the registry.
  host::WindowHooks hooks_ = windowEventHooks("main", std::make_shared<event::Events>(registry_));
};

TEST_F(WindowEventHooks, window_events_reach_the_window_s_listeners_with_their_payloads) {
  for (const char* name : {"bridge://resize", "bridge://move", "bridge://focus", "bridge://blur",
                           "bridge://scale-change", "bridge://theme-changed", "bridge://destroyed"}) {
    listen(name, ListenerTarget::window("main"));
  }
  hooks_.resized({2000, 1400});
  hooks_.moved({-5, 30});
  hooks_.focusChanged(true);
  hooks_.focusChanged(false);
  hooks_.scaleChanged(2.0, {2720, 1720});
  hooks_.themeChanged(host::Theme::Dark);
  EXPECT_EQ(
      delivered(),
      (std::vector<std::string>{
          R"({event: 'bridge://resize', payload: {"height":1400,"width":2000}})",
          R"({event: 'bridge://move', payload: {"x":-5,"y":30}})",
          R"({event: 'bridge://focus', payload: null})",
          R"({event: 'bridge://blur', payload: null})",
          R"({event: 'bridge://scale-change', payload: {"scaleFactor":2.0,"size":{"height":1720,"width":2720}}})",
          R"({event: 'bridge://theme-changed', payload: "dark"})",
      }));
  // A web view listener hears none of the window's events.
  registry_->forgetWebView("main");
  // The window listeners were forgotten just before, so an event heard here could come only from
  // this web view listener.
  listen("bridge://resize", ListenerTarget::webview("main"));
  hooks_.resized({1, 1});
  EXPECT_EQ(delivered(), std::vector<std::string>{});
}

TEST_F(WindowEventHooks, drags_go_to_the_web_view_with_paths_and_positions) {
  for (const char* name :
       {"bridge://drag-enter", "bridge://drag-over", "bridge://drag-drop", "bridge://drag-leave"}) {
    listen(name, ListenerTarget::webview("main"));
  }
  using Kind = host::DragDropEvent::Kind;
  hooks_.dragDrop({Kind::Enter, {"/tmp/a b.txt"}, 10, 20});
  // Over and Leave also hand in fields that must not reach the page: Over's empty path list is
  // left out, and Leave's position is replaced by a null payload.
  hooks_.dragDrop({Kind::Over, {}, 11, 21});
  hooks_.dragDrop({Kind::Drop, {"/tmp/a b.txt", "/tmp/c"}, 12, 22});
  hooks_.dragDrop({Kind::Leave, {}, 0, 0});
  EXPECT_EQ(
      delivered(),
      (std::vector<std::string>{
          R"({event: 'bridge://drag-enter', payload: {"paths":["/tmp/a b.txt"],"position":{"x":10,"y":20}}})",
          R"({event: 'bridge://drag-over', payload: {"position":{"x":11,"y":21}}})",
          R"({event: 'bridge://drag-drop', payload: {"paths":["/tmp/a b.txt","/tmp/c"],"position":{"x":12,"y":22}}})",
          R"({event: 'bridge://drag-leave', payload: null})",
      }));
}

TEST_F(WindowEventHooks, a_close_is_held_while_the_page_listens_for_it_and_the_page_hears_it_either_way) {
  // A listener for any target hears the request but does not hold the window: closeRequested
  // returns false until a listener aimed at window "main" is added.
  listen("bridge://close-requested", ListenerTarget::any());
  EXPECT_FALSE(hooks_.closeRequested());
  EXPECT_EQ(delivered(), std::vector<std::string>{"{event: 'bridge://close-requested', payload: null}"});
  listen("bridge://close-requested", ListenerTarget::window("main"));
  EXPECT_TRUE(hooks_.closeRequested());
  // Two listeners match now, yet one entry is expected, because a single delivery script carries
  // both ids and delivered() cuts the ids off.
  EXPECT_EQ(delivered(), std::vector<std::string>{"{event: 'bridge://close-requested', payload: null}"});
}

TEST_F(WindowEventHooks, a_new_document_or_the_window_s_end_forgets_the_page_s_listeners) {
  listen("bridge://close-requested", ListenerTarget::window("main"));
  // A finished load must keep the listeners, since the page registered them while it was loading;
  // the start of the next document is what clears them.
  hooks_.pageLoad(host::PageLoad::Finished, "https://work.example/app");
  EXPECT_EQ(registry_->count("main"), 1u);
  hooks_.pageLoad(host::PageLoad::Started, "https://work.example/app");
  EXPECT_EQ(registry_->count("main"), 0u);
  // With its listener forgotten, the old page can no longer hold the window open.
  EXPECT_FALSE(hooks_.closeRequested());

  listen("bridge://destroyed", ListenerTarget::window("main"));
  hooks_.destroyed();
  EXPECT_EQ(registry_->count("main"), 0u);
}

// Created windows and web views are announced to every listener, whatever target it gave, and the ids of
// one emission reach a web view in one delivery.
TEST_F(WindowEventHooks, a_created_window_and_its_web_view_are_announced_to_every_listener_with_the_label) {
  // Neither target would match an event sent to window "main", so hearing these shows that the
  // announcement ignores targets.
  for (const char* name : {"bridge://window-created", "bridge://webview-created"}) {
    listen(name, ListenerTarget::window("other"));
    listen(name, ListenerTarget::webview("main"));
  }
  // This listener accepts any target but waits for another event name, so it must add nothing to
  // the two scripts expected below.
  listen("bridge://resize", ListenerTarget::any());
  announceCreated("main", std::make_shared<event::Events>(registry_));
  view_->runPosted();
  std::vector<std::string> scripts = view_->scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find(R"(fn({event: 'bridge://window-created', payload: {"label":"main"}}, [)"),
            std::string::npos)
      << scripts[0];
  EXPECT_NE(scripts[1].find(R"(fn({event: 'bridge://webview-created', payload: {"label":"main"}}, [)"),
            std::string::npos)
      << scripts[1];
  for (const std::string& script : scripts) {
    // What follows "}, [" is the id list: two ids, as in "7,8])", hold exactly one comma. A second
    // delivery per event would already have failed the size check above.
    const auto ids = script.substr(script.rfind("}, [") + 4);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 1) << "both listeners in one delivery: " << ids;
  }
  view_->clearScripts();
  announceCreated("main", nullptr);
  EXPECT_EQ(delivered(), std::vector<std::string>{});
}

TEST(WindowEventHooksWithoutEvents, leave_the_window_to_itself) {
  // Empty std::function members convert to false, which is how the host can tell that nothing
  // handles the event.
  const host::WindowHooks hooks = windowEventHooks("main", nullptr);
  EXPECT_FALSE(static_cast<bool>(hooks.closeRequested));
  EXPECT_FALSE(static_cast<bool>(hooks.dragDrop));
}

}  // namespace
}  // namespace halvex::app
