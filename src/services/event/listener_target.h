// ListenerTarget: which listeners an emission is meant for, or which emissions a listener wants.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"

namespace halvex::event {

struct ListenerTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // AnyLabel, Window, Webview and WebviewWindow only; empty for the others

  static ListenerTarget any() { return {}; }
  static ListenerTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
  static ListenerTarget webview(std::string label) { return {Kind::Webview, std::move(label)}; }

  bool operator==(const ListenerTarget&) const = default;
};

// The wire form, an object tagged by `kind`: {"kind":"Webview","label":"main"}, {"kind":"Any"}. Missing
// members and unknown kinds fail with the decoder's message ("missing field `label`", "unknown variant
// ...").
Result<ListenerTarget> decodeListenerTarget(const nlohmann::json& value);

// The same form as JSON text, `kind` first.
std::string listenerTargetJson(const ListenerTarget& target);

}  // namespace halvex::event
