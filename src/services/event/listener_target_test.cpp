/*
 * Checks the wire form of listener targets and the matching rules, with tables of cases run in a
 * loop. The first two tests cover decoding, once with accepted input that must survive a round
 * trip, once with refused input and its exact message. The third compares accepts with a full grid
 * of listeners against audiences. Each failure prints the case it belongs to, since the line
 * number alone is the same for a whole table.
 */
#include "services/event/listener_target.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "services/event/matching.h"

namespace halvex::event {
namespace {

using Kind = ListenerTarget::Kind;
using nlohmann::json;

// The wire text serves as both input and expected output, so these cases must be written exactly
// as the writer prints them: no spaces, `kind` before `label`.
TEST(ListenerTarget, decodes_every_kind_and_writes_it_back_with_kind_first) {
  struct Case {
    std::string wire;
    ListenerTarget target;
  };
  // One row for each enumerator of Kind; a new kind needs its row here too.
  const Case cases[] = {
      {R"({"kind":"Any"})", {Kind::Any, ""}},
      {R"({"kind":"AnyLabel","label":"main"})", {Kind::AnyLabel, "main"}},
      {R"({"kind":"App"})", {Kind::App, ""}},
      {R"({"kind":"Window","label":"main"})", {Kind::Window, "main"}},
      {R"({"kind":"Webview","label":"main"})", {Kind::Webview, "main"}},
      {R"({"kind":"WebviewWindow","label":"w2"})", {Kind::WebviewWindow, "w2"}},
  };
  for (const Case& c : cases) {
    auto decoded = decodeListenerTarget(json::parse(c.wire));
    // An assertion, not an expectation, because the next lines dereference the result.
    ASSERT_TRUE(decoded) << c.wire << ": " << decoded.error().message;
    EXPECT_EQ(*decoded, c.target) << c.wire;
    EXPECT_EQ(listenerTargetJson(*decoded), c.wire);
  }
  // The label is written back as a JSON string whatever it holds, and `kind` still comes first.
  EXPECT_EQ(listenerTargetJson({Kind::Window, "a'b\"</script>\u2028"}),
            R"({"kind":"Window","label":"a'b\"</script>\u2028"})");
  // The decoder finds members by name, so their order on the wire does not matter, and the output
  // returns to the fixed order.
  auto reordered = decodeListenerTarget(json::parse(R"({"label":"main","kind":"Webview"})"));
  EXPECT_EQ(listenerTargetJson(*reordered), R"({"kind":"Webview","label":"main"})");
}

TEST(ListenerTarget, refuses_missing_labels_unknown_kinds_and_other_shapes_with_the_decoder_message) {
  struct Case {
    // Held as parsed JSON rather than text, so the table can also contain a value that is no
    // object, such as the bare string "main".
    json wire;
    std::string message;
  };
  // The rows take the decoder's exits in turn: label absent, label of the wrong type, kind absent,
  // kind unknown, kind in the wrong letter case, and a value that is not an object. A kind that is
  // not a string has no row.
  const Case cases[] = {
      {json::parse(R"({"kind":"Window"})"), "missing field `label`"},
      {json::parse(R"({"kind":"AnyLabel","label":7})"), "invalid type: integer `7`, expected a string"},
      {json::parse(R"({"label":"main"})"), "missing field `kind`"},
      {json::parse(R"({"kind":"Tray"})"),
       "unknown variant `Tray`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {json::parse(R"({"kind":"window","label":"main"})"),
       "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {json("main"), "invalid type: string \"main\", expected internally tagged enum ListenerTarget"},
  };
  for (const Case& c : cases) {
    auto decoded = decodeListenerTarget(c.wire);
    ASSERT_FALSE(decoded) << c.wire;
    // The whole message is compared, so rewording one in the decoder, or adding a kind to its
    // list, means changing this table as well.
    EXPECT_EQ(decoded.error().message, c.message) << c.wire;
  }
}

TEST(Matching, each_emission_reaches_exactly_the_listeners_of_its_rule) {
  // The listeners share the label "main" where they have one, apart from otherWindow. A wrong
  // result therefore points at the kind, and otherWindow alone shows that labels are compared.
  const ListenerTarget any{Kind::Any, ""};
  const ListenerTarget window{Kind::Window, "main"};
  const ListenerTarget webview{Kind::Webview, "main"};
  const ListenerTarget both{Kind::WebviewWindow, "main"};
  const ListenerTarget app{Kind::App, ""};
  const ListenerTarget otherWindow{Kind::Window, "other"};
  const ListenerTarget anyLabel{Kind::AnyLabel, "main"};
  // The order here fixes the meaning of the columns in `reached`; a listener inserted in the
  // middle shifts the columns of every row.
  const ListenerTarget listeners[] = {any, window, webview, both, app, otherWindow, anyLabel};

  struct Case {
    const char* rule;
    Audience audience;
    // Which of `listeners` it reaches, in that order.
    std::vector<bool> reached;
  };
  // Compare "emit_to Window main" with "native to window main": the first demands an equal target
  // and misses the WebviewWindow listener, the second includes it. The last column shows that a
  // listener registered as AnyLabel is reached only by "emit" and "emit_to Any", not even by an
  // emission to AnyLabel with the same label.
  const Case cases[] = {
      {"emit", Audience::everyone(), {true, true, true, true, true, true, true}},
      {"emit_to Any", Audience::to(any), {true, true, true, true, true, true, true}},
      {"emit_to AnyLabel main", Audience::to(anyLabel), {true, true, true, true, false, false, false}},
      {"emit_to Window main", Audience::to(window), {true, true, false, false, false, false, false}},
      {"emit_to Webview main", Audience::to(webview), {true, false, true, false, false, false, false}},
      {"emit_to WebviewWindow main", Audience::to(both), {true, false, false, true, false, false, false}},
      {"emit_to App", Audience::to(app), {true, false, false, false, true, false, false}},
      {"emit_to Window other", Audience::to(otherWindow), {true, false, false, false, false, true, false}},
      {"native to window main", Audience::window("main"), {true, true, false, true, false, false, false}},
      {"native to web view main", Audience::webview("main"), {true, false, true, true, false, false, false}},
      {"native to window other", Audience::window("other"), {true, false, false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    // Every row needs as many flags as there are listeners, because `reached` is indexed without a
    // bounds check.
    for (std::size_t i = 0; i < std::size(listeners); ++i) {
      EXPECT_EQ(accepts(listeners[i], c.audience), c.reached[i])
          << c.rule << " / listener " << listenerTargetJson(listeners[i]);
    }
  }
}

}  // namespace
}  // namespace halvex::event
