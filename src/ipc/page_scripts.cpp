/*
 * Assembles the document-start scripts from embedded texts by copying each one and filling its
 * named slots. A template slot takes a value as a JSON.parse expression, while a raw slot takes
 * text verbatim, and both go through replaceAll. The invoke script is built separately and handed
 * back through ScriptListInputs, so buildInvokeScript has to run before buildInitScripts. No state
 * is kept between calls.
 */
#include "ipc/page_scripts.h"

#include <nlohmann/json.hpp>

#include "ipc/channel.h"
#include "ipc/embedded_scripts.h"

namespace halvex::ipc {
namespace {

// The operating-system name the page scripts branch on.
constexpr std::string_view kOsName = "linux";

// With the `replace` handler, invalid UTF-8 in a label becomes U+FFFD; the default handler would
// make dump throw. Valid non-ASCII characters stay unescaped.
std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string fillTemplate(std::string text, std::string_view name, const nlohmann::json& value) {
  return replaceAll(std::move(text), "__TEMPLATE_" + std::string(name) + "__",
                    templateValue(jsonText(value)));
}

// Nothing is quoted or escaped here, so `value` must already be JavaScript that fits where the
// slot stands.
std::string fillRaw(std::string text, std::string_view name, std::string_view value) {
  return replaceAll(std::move(text), "__RAW_" + std::string(name) + "__", value);
}

std::string script(std::string_view name) {
  return std::string(embeddedScript(name));
}

std::string withOsName(std::string text) {
  return fillTemplate(std::move(text), "os_name", kOsName);
}

std::string initScript(const ScriptListInputs& inputs) {
  std::string text = script("init");
  text =
      fillRaw(std::move(text), "freeze_prototype", inputs.freezePrototype ? script("freeze_prototype") : "");
  // The doubled braces hold one pair that starts with a string, which nlohmann turns into the
  // object {"pattern":"brownfield"} rather than an array.
  text = fillRaw(std::move(text), "pattern",
                 fillTemplate(script("pattern"), "pattern", nlohmann::json{{"pattern", "brownfield"}}));
  text = fillRaw(std::move(text), "ipc_dispatcher", script("ipc_dispatcher"));
  std::string core = withOsName(script("core"));
  core = fillTemplate(std::move(core), "protocol_scheme", inputs.useHttpsScheme ? "https" : "http");
  text = fillRaw(std::move(text), "core", core);
  return fillRaw(std::move(text), "event_delivery", script("event_delivery"));
}

}  // namespace

std::string templateValue(std::string_view json) {
  std::string out = "JSON.parse('";
  for (char c : json) {
    // JavaScript undoes this layer of escaping before JSON.parse sees the text: the JSON `"a\"b"`
    // is written as `"a\\"b"` inside the single quotes. Newlines need no care, because dumped JSON
    // has them escaped already.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += "')";
  return out;
}

std::string replaceAll(std::string text, std::string_view slot, std::string_view value) {
  // An empty slot would be found at `from` again and again without advancing, and the loop would
  // never end.
  if (slot.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, from)) {
    out.append(text, from, at - from);
    out.append(value);
    // The search resumes after the slot in the source text, so a value that itself contains the
    // slot is not expanded again.
    from = at + slot.size();
  }
  out.append(std::string_view(text).substr(from));
  return out;
}

std::string_view ipcShimScript() {
  // Trailing line breaks are trimmed, so the shim ends at its last visible character; the
  // emptiness check keeps back() from being called on an empty view.
  std::string_view text = embeddedScript("ipc_shim");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string buildInvokeScript(const InvokeScriptOptions& options) {
  std::string text = withOsName(script("invoke"));
  text = fillTemplate(std::move(text), "invoke_key", options.invokeKey);
  text = fillTemplate(std::move(text), "fetch_channel_data_command", kChannelFetchCommand);
  return fillTemplate(std::move(text), "protocol_scheme", options.useHttpsScheme ? "https" : "http");
}

std::vector<std::string> builtInServicePageScripts() {
  std::string path = fillTemplate(script("path"), "sep", "/");
  path = fillTemplate(std::move(path), "delimiter", ":");
  return {std::move(path), script("event"), withOsName(script("drag_region")), script("print")};
}

InitScript zoomKeysScript() {
  return InitScript{withOsName(script("zoom_keys")), true};
}

std::string pageLibraryScript(std::span<const LibraryPart> parts) {
  std::string assigned;
  const auto assign = [&assigned](std::string_view name, std::string_view text) {
    // The name is pasted in as a property name, so it must be a valid JavaScript identifier. Parts
    // are assigned in order, so one named "core" or "mocks" would be assigned over the built-in
    // part.
    assigned.append("parts.").append(name).append(" = ").append(text).append(";\n");
  };
  assign("core", embeddedScript("library_core"));
  assign("mocks", embeddedScript("library_mocks"));
  for (const LibraryPart& part : parts) assign(part.name, part.text);
  return fillRaw(script("library"), "library_parts", assigned);
}

std::vector<InitScript> buildInitScripts(const ScriptListInputs& inputs) {
  std::vector<InitScript> scripts;
  // The 5 counts the fixed scripts: shim, presence, invoke, metadata and init.
  scripts.reserve(5 + inputs.servicePageScripts.size() + inputs.interfaceScripts.size() +
                  inputs.extraScripts.size());
  scripts.push_back({std::string(ipcShimScript()), true});
  scripts.push_back({script("presence"), true});
  scripts.push_back({inputs.invokeScript, true});
  // A dumped JSON string is already a JavaScript string literal, so the labels go in raw, without
  // JSON.parse.
  std::string metadata = fillRaw(script("metadata"), "window_label", jsonText(inputs.windowLabel));
  scripts.push_back({fillRaw(std::move(metadata), "webview_label", jsonText(inputs.webviewLabel)), true});
  scripts.push_back({initScript(inputs), true});
  for (const std::string& service : inputs.servicePageScripts) {
    scripts.push_back({"(function () { " + service + " })();", true});
  }
  for (const std::string& library : inputs.interfaceScripts) scripts.push_back({library, true});
  // Extras keep their own frame flag, unlike the scripts above, which are all limited to the top
  // frame.
  for (const InitScript& extra : inputs.extraScripts) scripts.push_back(extra);
  return scripts;
}

}  // namespace halvex::ipc
