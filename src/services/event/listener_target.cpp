/*
 * Converts a ListenerTarget from and to its tagged JSON form. Both directions read one table that
 * pairs each kind with its wire name and says whether it carries a label, so decoder and writer
 * agree on names and members. The list of names in the unknown-variant message is separate text
 * and has to be kept in step with the table by hand.
 */
#include "services/event/listener_target.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/json_fields.h"

namespace halvex::event {
namespace {

struct KindName {
  ListenerTarget::Kind kind;
  std::string_view name;
  bool hasLabel;
};

// The array size is explicit: a new kind needs a new row and a larger count.
constexpr std::array<KindName, 6> kKinds{{
    {ListenerTarget::Kind::Any, "Any", false},
    {ListenerTarget::Kind::AnyLabel, "AnyLabel", true},
    {ListenerTarget::Kind::App, "App", false},
    {ListenerTarget::Kind::Window, "Window", true},
    {ListenerTarget::Kind::Webview, "Webview", true},
    {ListenerTarget::Kind::WebviewWindow, "WebviewWindow", true},
}};

const KindName& entryOf(ListenerTarget::Kind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  // Reached only for a kind without a row; it is then treated as the first entry, "Any".
  return kKinds.front();
}

}  // namespace

Result<ListenerTarget> decodeListenerTarget(const nlohmann::json& value) {
  if (!value.is_object()) return base::invalidType(value, "internally tagged enum ListenerTarget");
  const auto kind = value.find("kind");
  if (kind == value.end()) return fail("missing field `kind`");
  if (!kind->is_string()) return base::invalidType(*kind, "variant identifier");
  const auto name = kind->get<std::string>();
  for (const KindName& entry : kKinds) {
    // The comparison is exact, so "window" does not match "Window" and falls through to the
    // unknown-variant error.
    if (entry.name != name) continue;
    ListenerTarget target{entry.kind, {}};
    // A label sent along with "Any" or "App" is ignored and stays empty, which keeps equality
    // between such targets independent of it.
    if (!entry.hasLabel) return target;
    const auto label = value.find("label");
    if (label == value.end()) return fail("missing field `label`");
    if (!label->is_string()) return base::invalidType(*label, "a string");
    target.label = label->get<std::string>();
    return target;
  }
  return fail("unknown variant `" + name +
              "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

std::string listenerTargetJson(const ListenerTarget& target) {
  const KindName& entry = entryOf(target.kind);
  // Members are written in the order they are inserted, which puts `kind` first.
  nlohmann::ordered_json json;
  json["kind"] = entry.name;
  if (entry.hasLabel) json["label"] = target.label;
  return json.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace halvex::event
